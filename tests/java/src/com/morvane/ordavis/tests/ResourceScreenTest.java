package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.ResourceGraphic;
import com.morvane.ordavis.ResourceInvalid;
import com.morvane.ordavis.ResourceText;
import com.morvane.ordavis.Screen;
import com.morvane.ordavis.ScreenModify;
import com.morvane.ordavis.testing.SimPads;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Resource transfer in blocks and the screen natives. */
class ResourceScreenTest extends SimTestBase {
    // Block report 142: number at 1, type at 2, size (le32) at 5, bytes valid (le16) at 19,
    // data from 21.
    static String block(int type, long size, int valid, String data) {
        StringBuilder report = new StringBuilder("8e 01 " + String.format("%02x", type));
        report.append(" 00 00");
        for (int i = 0; i < 4; i++) {
            report.append(String.format(" %02x", (size >> (8 * i)) & 0xff));
        }
        report.append(" 00".repeat(10));
        report.append(String.format(" %02x %02x", valid & 0xff, (valid >> 8) & 0xff));
        return report + (data.isEmpty() ? "" : " " + data);
    }

    static int le(byte[] bytes, int at, int size) {
        int value = 0;
        for (int i = size - 1; i >= 0; i--) {
            value = (value << 8) | (bytes[at + i] & 0xff);
        }
        return value;
    }

    @Test
    void aTextGoesAsOneBlockWithItsZero() {
        Device device = opened();
        device.setResourceIndex(1);
        device.setResourceImpl(new ResourceText(1, "abc"));
        byte[] sent = SimPads.lastSet(PATH, 142);
        assertEquals(1, SimPads.setCount(PATH, 142));
        assertEquals(4, le(sent, 5, 4));
        assertEquals(4, le(sent, 19, 2));
        assertEquals("61 62 63 00", hex(java.util.Arrays.copyOfRange(sent, 21, 25)));
        device.setResourceIndex(1);
        assertEquals("abc", ((ResourceText) device.getResource()).text);
        device.close();
    }

    @ParameterizedTest(name = "{0} bytes")
    @CsvSource({"1024, 1, 1024", "1025, 2, 1"})
    void graphicsAreSplitIntoBlocksAndReassembled(int size, int blocks, int lastValid) {
        byte[] data = new byte[size];
        for (int i = 0; i < size; i++) {
            data[i] = (byte) (i * 7);
        }
        Device device = opened();
        device.setResourceIndex(2);
        device.setResourceImpl(new ResourceGraphic(2, data));
        assertEquals(blocks, SimPads.setCount(PATH, 142));
        assertEquals(lastValid, le(SimPads.lastSet(PATH, 142), 19, 2));
        device.setResourceIndex(2);
        assertArrayEquals(data, ((ResourceGraphic) device.getResource()).data);
        device.close();
    }

    @Test
    void anEmptyGraphicOrAnInvalidResourceSendsNothing() {
        Device device = opened();
        device.setResourceImpl(new ResourceGraphic(3, new byte[0]));
        device.setResourceImpl(new ResourceInvalid(3));
        assertEquals(0, SimPads.setCount(PATH, 142));
        assertRaises("Text field is null, text field cannot be null.",
                () -> device.setResourceImpl(new ResourceText(3, null)));
        assertRaises("Graphic field is null, graphic field cannot be null.",
                () -> device.setResourceImpl(new ResourceGraphic(3, null)));
        device.close();
    }

    @Test
    void aHugeResourceSizeIsRefused() {
        Device device = opened();
        serve(142, block(1, 0xffffffffL, 1024, ""));
        assertRaises("Resource size is larger than the pad can hold.", device::getResource);
        serve(142, block(1, 5000, 1024, ""));
        assertRaises("Resource size is larger than the pad can hold.", device::getResource);
        device.close();
    }

    @Test
    void aBlockWithoutDataBeforeTheEndIsRefused() {
        Device device = opened();
        serve(142, block(1, 1500, 1024, "01"), block(1, 1500, 0, ""));
        assertRaises("Resource block holds no data.", device::getResource);
        device.close();
    }

    @Test
    void anOverlongBlockCountCopiesNoMoreThanItsBlockAndTheRest() {
        Device device = opened();
        serve(142, block(1, 1500, 2000, "05"), block(1, 1500, 2000, "06"));
        byte[] data = ((ResourceGraphic) device.getResource()).data;
        device.close();
        assertEquals(1500, data.length);
        assertEquals(5, data[0]);
        assertEquals(6, data[1024]);
    }

    @Test
    void aTextResourceThatIsNotUtf8IsReadAsLatin1() {
        Device device = opened();
        serve(142, block(0, 3, 3, "41 e9 00"));
        assertEquals("A\u00e9", ((ResourceText) device.getResource()).text);
        device.close();
    }

    static Screen screen(int entries) {
        int[] regions = new int[entries];
        int[] next = new int[entries];
        for (int i = 0; i < entries; i++) {
            regions[i] = (i % 3) + 1;
            next[i] = 1;
        }
        return new Screen(3, true, new int[14], 5, 1, regions, next);
    }

    @Test
    void screenListsHoldThirtyEntries() {
        Device device = opened();
        SimPads.clearLog(PATH);
        assertRaises("Region index data is too long", () -> device.setScreen(screen(31)));
        assertEquals(0, setsSent());
        device.setScreen(screen(30));
        device.setScreenIndex(3);
        Screen back = device.getScreen();
        device.close();
        assertEquals(describe(screen(30)), describe(back));
    }

    @Test
    void aScreenReportOf255RegionsGivesThirty() {
        Device device = opened();
        serve(162, "a2 01 00" + " 00".repeat(16) + " ff" + " 01".repeat(60));
        Screen back = device.getScreen();
        device.close();
        assertEquals(30, back.regionIndexes.length);
        assertEquals(30, back.screenNextList.length);
    }

    @Test
    void aScreenAndAModificationSendEachFieldInItsPlace() {
        Device device = opened();
        device.setScreen(new Screen(3, true, new int[] {21, 22}, 5, 6, new int[] {1, 2},
                new int[] {7, 8}));
        device.modifyScreen(new ScreenModify(new int[] {31, 32}, true, false, true, 4, 9, 10, 11,
                12));
        String screen = lastSet(162);
        String modification = lastSet(164);
        device.close();
        assertEquals("a2 03 10 15 16 00 00 00 00 00 00 00 00 00 00 00 00 05 06 02 01 02 00 00 00 00 "
                + "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07 08",
                screen.replaceAll("( 00)+$", ""));
        assertEquals("a4 1f 20 00 00 00 00 05 04 09 0a 0b 0c",
                modification.replaceAll("( 00)+$", ""));
    }

    @Test
    void shortArraysAreCopiedUpToTheirLength() {
        Device device = opened();
        device.setScreen(new Screen(4, false, new int[] {9}, 0, 0, new int[] {1, 2},
                new int[] {3}));
        byte[] sent = SimPads.lastSet(PATH, 162);
        device.close();
        assertEquals(9, sent[3]);
        assertEquals(2, sent[19]);
        assertEquals("01 02 00", hex(java.util.Arrays.copyOfRange(sent, 20, 23)));
        assertEquals("03 00", hex(java.util.Arrays.copyOfRange(sent, 50, 52)));
    }

    @Test
    void screenRegionInfoGivesTheTextHeightBeforeItsWidth() {
        Device device = opened();
        serve(170, "aa 08 03 1e 10 14 28 28 08 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10");
        String info = describe(device.getScreenRegionInfo());
        device.close();
        assertEquals("screenCount=8 regionCount=3 regionsPerScreen=30 resourceCount=16 "
                + "captionLength=20 textRegionLength=40 textHeight=8 textWidth=40 "
                + "reserved=[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]", info);
    }

    @Test
    void indexesAndCommit() {
        Device device = opened();
        device.setScreenIndex(256 + 2);
        assertEquals(2, device.getScreenIndex());
        device.setActiveScreen(2);
        assertEquals(2, device.getActiveScreen());
        device.saveScreensRegions(90);
        assertEquals("ac 5a", lastSet(172));
        assertTrue(device.getResourceAvailability().spaceAvailable > 0);
        device.close();
    }
}
