package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.Region;
import com.morvane.ordavis.RegionButton;
import com.morvane.ordavis.RegionContainer;
import com.morvane.ordavis.RegionGraphic;
import com.morvane.ordavis.RegionLine;
import com.morvane.ordavis.RegionNull;
import com.morvane.ordavis.RegionText;
import com.morvane.ordavis.testing.SimPads;
import java.util.function.BiConsumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Legacy and device regions between Java objects and the pad. */
class RegionTest extends SimTestBase {
    private static final String TOO_LONG = "Caption for button exceed maximum length.";

    static RegionButton button(int number, String caption) {
        return new RegionButton(number, true, false, true, true, true, true, false, 0, 10, 90,
                50, 63, (byte) -1, (byte) 0x12, (byte) 0x34, (byte) 0x56, (byte) -1, (byte) -1,
                (byte) -1, (byte) -1, -1, true, true, false, false, false, 0, caption, 0, 0);
    }

    @Test
    void legacyRegionsComeBackByKindWithOutputToHost() {
        Device device = opened();
        Region[] regions = device.getRegions();
        Region[] defaults = device.getDefaultRegions();
        device.close();
        assertEquals(3, regions.length);
        assertTrue(regions[0] instanceof RegionContainer);
        assertTrue(regions[1] instanceof RegionButton);
        assertEquals("OK", ((RegionButton) regions[1]).caption);
        assertEquals("Cancel", ((RegionButton) defaults[2]).caption);
        assertTrue(regions[0].outputToHost);
    }

    @Test
    void aLegacyContainerKeepsItsReservedFieldsOnARoundTrip() {
        Device device = opened();
        RegionContainer container = (RegionContainer) device.getRegions()[0];
        // Values within the widths the pad's record gives them.
        container.inkWidth = 1;
        container.containerReserved1 = 6;
        container.containerReserved2 = 100;
        device.setRegion(container);
        RegionContainer back = (RegionContainer) device.getRegions()[0];
        device.close();
        assertEquals(describe(container), describe(back));
    }

    static Stream<Arguments> deviceRegions() {
        return Stream.of(
                Arguments.of(new RegionText(2, true, false, true, true, true, true, false, 0, 1,
                        100, 2, 30, (byte) -1, (byte) 1, (byte) 2, (byte) 3, (byte) -1, (byte) 4,
                        (byte) 5, (byte) 6, 7, 2, 1, 8, 3)),
                Arguments.of(new RegionGraphic(2, false, true, true, true, false, true, false, 0,
                        1, 100, 2, 30, (byte) -1, (byte) 0, (byte) 0, (byte) 0, (byte) -1,
                        (byte) -1, (byte) -1, (byte) -1, 4, 1, 0, 7)),
                Arguments.of(new RegionLine(2, false, false, true, true, false, false, false, 0, 1,
                        100, 2, 3, (byte) -1, (byte) 0, (byte) 0, (byte) 0, (byte) -1, (byte) -1,
                        (byte) -1, (byte) -1, -1, 2, 0)),
                Arguments.of(button(2, "Sign")),
                Arguments.of(new RegionContainer(2, true, false, true, true, false, true, false,
                        0, 0, 239, 0, 47, (byte) -1, (byte) 0, (byte) 0, (byte) 0, (byte) -1,
                        (byte) -1, (byte) -1, (byte) -1, true, 2, 0, 0)),
                Arguments.of(new RegionNull(2, false, false, true, true, false, false, false, 0,
                        0, 0, 0, 0, (byte) 0, (byte) 0, (byte) 0, (byte) 0, (byte) 0, (byte) 0,
                        (byte) 0, (byte) 0)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("deviceRegions")
    void aDeviceRegionRoundTripIsEqual(Region region) {
        Device device = opened();
        device.setDeviceRegion(region);
        device.setRegionIndex(2);
        Region back = device.getDeviceRegion();
        device.close();
        assertEquals(region.getClass(), back.getClass());
        assertEquals(describe(region), describe(back));
    }

    // Every field of a kind differs from its neighbours, so that a field
    // sent in another's place changes the bytes.
    static Stream<Arguments> regionsOnTheWire() {
        BiConsumer<Device, Region> legacy = Device::setRegion;
        BiConsumer<Device, Region> deviceRegion = Device::setDeviceRegion;
        return Stream.of(
                Arguments.of("legacy button", legacy, 112, new RegionButton(2, true, false,
                        true, false, true, false, true, 3, 11, 222, 33, 44, (byte) 0xa1,
                        (byte) 0xb2, (byte) 0xc3, (byte) 0xd4, (byte) 0xe5, (byte) 0xf6,
                        (byte) 0x07, (byte) 0x18, 9, true, false, true, true, false, 0x0506,
                        "Hi", 6, 7),
                        "70 02 01 15 01 03 00 00 00 0b 00 de 00 21 00 2c 00 b2 c3 d4 a1 f6 07 "
                                + "18 e5 09 05 06 00 48 69"),
                Arguments.of("legacy container", legacy, 112, new RegionContainer(2, false, true,
                        false, true, false, true, false, 0x01020304, 12, 200, 34, 56,
                        (byte) 0xa1, (byte) 0xb2, (byte) 0xc3, (byte) 0xd4, (byte) 0xe5,
                        (byte) 0xf6, (byte) 0x07, (byte) 0x18, true, 1, 6, 100),
                        "70 02 00 0a 00 04 03 02 01 0c 00 c8 00 22 00 38 00 b2 c3 d4 a1 f6 07 "
                                + "18 e5 03 06 64"),
                Arguments.of("legacy line", legacy, 112, new RegionLine(2, true, true, false,
                        false, true, true, false, 8, 13, 201, 35, 57, (byte) 0xa1, (byte) 0xb2,
                        (byte) 0xc3, (byte) 0xd4, (byte) 0xe5, (byte) 0xf6, (byte) 0x07,
                        (byte) 0x18, 4, 5, 0x0607),
                        "70 02 02 13 00 08 00 00 00 0d 00 c9 00 23 00 39 00 b2 c3 d4 a1 f6 07 "
                                + "18 e5 04 05 07"),
                Arguments.of("device button", deviceRegion, 152, new RegionButton(2, true, false,
                        true, false, true, false, true, 3, 11, 222, 33, 44, (byte) 0xa1,
                        (byte) 0xb2, (byte) 0xc3, (byte) 0xd4, (byte) 0xe5, (byte) 0xf6,
                        (byte) 0x07, (byte) 0x18, 9, true, false, true, true, false, 5, "Hi", 6,
                        7),
                        "98 02 01 05 01 03 00 00 00 00 00 00 00 0b 00 de 00 21 00 2c 00 b2 c3 "
                                + "d4 a1 f6 07 18 e5 0d 05 00 00 48 69"),
                Arguments.of("device button of resources", deviceRegion, 152, new RegionButton(2,
                        true, false, true, false, true, false, true, 3, 11, 222, 33, 44,
                        (byte) 0xa1, (byte) 0xb2, (byte) 0xc3, (byte) 0xd4, (byte) 0xe5,
                        (byte) 0xf6, (byte) 0x07, (byte) 0x18, 9, false, true, false, false, true,
                        5, "", 6, 7),
                        "98 02 01 05 01 03 00 00 00 00 00 00 00 0b 00 de 00 21 00 2c 00 b2 c3 d4 "
                                + "a1 f6 07 18 e5 12 05 00 00 06 07"),
                Arguments.of("device container", deviceRegion, 152, new RegionContainer(2, false,
                        true, false, true, false, true, false, 4, 12, 200, 34, 56, (byte) 0xa1,
                        (byte) 0xb2, (byte) 0xc3, (byte) 0xd4, (byte) 0xe5, (byte) 0xf6,
                        (byte) 0x07, (byte) 0x18, true, 3, 6, 7),
                        "98 02 00 42 00 04 00 00 00 00 00 00 00 0c 00 c8 00 22 00 38 00 b2 c3 "
                                + "d4 a1 f6 07 18 e5 01 03 06 07"),
                Arguments.of("device line", deviceRegion, 152, new RegionLine(2, true, true,
                        false, false, true, true, false, 8, 13, 201, 35, 57, (byte) 0xa1,
                        (byte) 0xb2, (byte) 0xc3, (byte) 0xd4, (byte) 0xe5, (byte) 0xf6,
                        (byte) 0x07, (byte) 0x18, 4, 5, 6),
                        "98 02 02 47 00 08 00 00 00 00 00 00 00 0d 00 c9 00 23 00 39 00 b2 c3 "
                                + "d4 a1 f6 07 18 e5 06 05"),
                Arguments.of("device graphic", deviceRegion, 152, new RegionGraphic(2, false,
                        false, true, true, true, false, true, 9, 14, 202, 36, 58, (byte) 0xa1,
                        (byte) 0xb2, (byte) 0xc3, (byte) 0xd4, (byte) 0xe5, (byte) 0xf6,
                        (byte) 0x07, (byte) 0x18, 5, 1, 2, 6),
                        "98 02 03 04 01 09 00 00 00 00 00 00 00 0e 00 ca 00 24 00 3a 00 b2 c3 "
                                + "d4 a1 f6 07 18 e5 06 05 21 06"),
                Arguments.of("device text", deviceRegion, 152, new RegionText(2, true, false,
                        false, true, false, true, true, 10, 15, 203, 37, 59, (byte) 0xa1,
                        (byte) 0xb2, (byte) 0xc3, (byte) 0xd4, (byte) 0xe5, (byte) 0xf6,
                        (byte) 0x07, (byte) 0x18, 5, 3, 2, 1, 6),
                        "98 02 04 41 01 0a 00 00 00 00 00 00 00 0f 00 cb 00 25 00 3b 00 b2 c3 d4 "
                                + "a1 f6 07 18 e5 06 05 03 12"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("regionsOnTheWire")
    void eachFieldReachesItsPlaceOnTheWire(String kind, BiConsumer<Device, Region> set, int id,
            Region region, String wire) {
        Device device = opened();
        set.accept(device, region);
        String sent = lastSet(id);
        device.close();
        // The record's zero tail left out.
        assertEquals(wire, sent.replaceAll("( 00)+$", ""));
    }

    static Stream<Arguments> captionSetters() {
        return Stream.of(
                Arguments.of("legacy", 112, (BiConsumer<Device, Region>) Device::setRegion),
                Arguments.of("device", 152, (BiConsumer<Device, Region>) Device::setDeviceRegion));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("captionSetters")
    void aCaptionOfTheCaptionLengthIsSentAndOneByteMoreIsNot(String kind, int id,
            BiConsumer<Device, Region> set) {
        Device device = opened();
        SimPads.clearLog(PATH);
        assertRaises(TOO_LONG, () -> set.accept(device, button(2, "x".repeat(21))));
        assertEquals(0, setsSent());
        set.accept(device, button(2, "x".repeat(20)));
        assertEquals(1, SimPads.setCount(PATH, id));
        device.close();
    }

    @ParameterizedTest(name = "caption length {0}")
    @org.junit.jupiter.params.provider.ValueSource(ints = {100, 255})
    void aLongCaptionLengthStillStopsAt99Bytes(int captionLength) {
        SimPads.attachProfile("sim:wide", captionLength, 3);
        Device device = listed("sim:wide");
        device.open();
        assertRaises(TOO_LONG, () -> device.setDeviceRegion(button(2, "\u00e9".repeat(50))));
        assertRaises(TOO_LONG, () -> device.setRegion(button(2, "y".repeat(100))));
        device.setDeviceRegion(button(2, "y".repeat(99)));
        device.setRegionIndex(2);
        assertEquals("y".repeat(99), ((RegionButton) device.getDeviceRegion()).caption);
        device.close();
    }

    @Test
    void fortyRegionsStayWithinTheLocalReferences() {
        SimPads.attachProfile("sim:many", 20, 40);
        Device device = listed("sim:many");
        device.open();
        assertEquals(40, device.getRegions().length);
        assertEquals(40, device.getDefaultRegions().length);
        assertEquals(40, device.getDeviceRegions().length);
        device.close();
    }

    @Test
    void deviceRegionsAreAsManyAsTheLibraryReturned() {
        Device device = opened();
        assertEquals(3, device.getDeviceRegions().length);
        serve(170, "aa 08 02 1e 10 14 28 28 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
        Region[] regions = device.getDeviceRegions();
        device.close();
        assertEquals(2, regions.length);
        assertEquals(-1, ((RegionButton) regions[1]).buttonParent);
        assertTrue(regions[1].visible && regions[1].inUse);
    }

    @Test
    void theRegionIndexIsSentAsAByte() {
        Device device = opened();
        device.setRegionIndex(256 + 3);
        assertEquals(3, device.getRegionIndex());
        device.saveRegions(true);
        assertEquals("73 01", lastSet(115));
        device.close();
    }

    @Test
    void aFailedDeviceRegionReadRaisesTheLibrarysText() {
        Device device = opened();
        SimPads.failNextGet(PATH, 152);
        device.setRegionIndex(1);
        org.junit.jupiter.api.Assertions.assertThrows(
                com.morvane.ordavis.MorvaneException.class, device::getDeviceRegion);
        device.close();
    }

    @Test
    void updateRegionSendsVisibilityColourAndFunction() {
        Device device = opened();
        device.updateRegion(button(2, "OK"));
        assertTrue(lastSet(113).startsWith("71 02 03 00 12 34 56 ff"), lastSet(113));
        device.close();
    }
}
