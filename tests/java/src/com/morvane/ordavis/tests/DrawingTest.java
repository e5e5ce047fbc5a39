package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.DisplayChunk;
import com.morvane.ordavis.MorvaneException;
import com.morvane.ordavis.testing.SimPads;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Drawing, pixel read-back, raw reports and the maintenance natives. */
class DrawingTest extends SimTestBase {
    private static final String EMOJI = new String(Character.toChars(0x1F600));

    @Test
    void helloAt10And20GivesItsChunkHeader() {
        Device device = opened();
        device.drawText("Hello", 10, 20, 0, false);
        String chunk = lastSet(103);
        device.close();
        assertEquals("67 00 0a 00 14 00 13 00 05", chunk.substring(0, 26));
    }

    @Test
    void aCharacterOutsideTheBmpIsOneCharacter() {
        Device device = opened();
        int one = device.getTextWidth(EMOJI);
        assertTrue(one > 0);
        assertEquals(2 * one, device.getTextWidth(EMOJI + EMOJI));
        // Drawn with the font's default glyph, like any other character it lacks.
        String other = new String(Character.toChars(0x1F601));
        assertEquals(device.getTextWidth(other), one);
        assertEquals(device.getTextHeight(other), device.getTextHeight(EMOJI));
        assertTrue(device.getTextHeight(EMOJI) > 0);
        device.drawText(EMOJI, 0, 0, 0, true);
        device.close();
    }

    @Test
    void rasterSizes() {
        Device device = opened();
        device.writeDisplayChunk(new DisplayChunk(0, 0, 8, 1, (byte) 1, new byte[2039]));
        assertRaises("Graphic is too big.",
                () -> device.writeDisplayChunk(new DisplayChunk(0, 0, 8, 1, (byte) 1,
                        new byte[2040])));
        assertEquals(1, SimPads.setCount(PATH, 103));
        device.close();
    }

    @Test
    void aChunkSendsEachFieldInItsPlace() {
        Device device = opened();
        device.writeDisplayChunk(new DisplayChunk(3, 5, 8, 2, (byte) 1,
                new byte[] {(byte) 0xaa, (byte) 0xbb}));
        String sent = lastSet(103);
        device.close();
        assertEquals("67 00 03 00 05 00 08 00 02 01 aa bb", sent.replaceAll("( 00)+$", ""));
    }

    @ParameterizedTest(name = "{0} pixels")
    @CsvSource({"1, 4", "256, 1024"})
    void pixelCounts(int pixels, int bytes) {
        Device device = opened();
        assertEquals(bytes, device.getDisplayBuffer(0, 0, pixels).length);
        device.close();
    }

    @Test
    void rawReportsGoStraightToTheDriver() {
        Device device = opened();
        SimPads.clearLog(PATH);
        assertRaises("Buffer must have length greater than 1",
                () -> device.setFeatureReport(new byte[] {101}));
        assertRaises("Buffer must have length greater than 1",
                () -> device.getFeatureReport(new byte[] {21}));
        assertEquals(0, setsSent());
        device.setFeatureReport(new byte[] {101, 2});
        assertEquals("65 02", lastSet(101));
        serve(21, "15 02");
        byte[] power = {21, 0};
        device.getFeatureReport(power);
        assertArrayEquals(new byte[] {21, 2}, power);
        SimPads.failNextGet(PATH, 21);
        byte[] kept = {21, 9};
        assertThrows(MorvaneException.class, () -> device.getFeatureReport(kept));
        assertArrayEquals(new byte[] {21, 9}, kept);
        device.close();
    }

    @Test
    void theGuidTravelsAsSixteenBytes() {
        Device device = opened();
        assertRaises("Buffer must have length greater than 1",
                () -> device.setGENIIGuid(new byte[1]));
        assertRaises("GUID must be 16 bytes.", () -> device.setGENIIGuid(new byte[15]));
        assertRaises("GUID must be 16 bytes.", () -> device.setGENIIGuid(new byte[17]));
        byte[] guid = new byte[16];
        for (int i = 0; i < guid.length; i++) {
            guid[i] = (byte) (0xf0 + i);
        }
        device.setGENIIGuid(guid);
        assertArrayEquals(guid, device.getGENIIGuid());
        device.close();
    }

    @Test
    void anAbortedTuningReadsAsAbortedThoughItsFlagIs2() {
        Device device = opened();
        device.GENIITune();
        assertTrue(device.getGENIITuningStatus().tuningMode);
        device.GENIIAbortTune();
        com.morvane.ordavis.TuningStatus status = device.getGENIITuningStatus();
        device.close();
        assertTrue(status.tuningAborted);
        assertEquals(false, status.tuningMode);
    }

    @Test
    void theProductIdIsSentAs16Bits() {
        Device device = opened();
        SimPads.clearLog(PATH);
        device.setGENIIPID(65537);
        int sets = setsSent();
        device.close();
        assertEquals(1, sets);
    }
}
