package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.morvane.ordavis.CalibrationData;
import com.morvane.ordavis.Configuration;
import com.morvane.ordavis.Device;
import com.morvane.ordavis.DisplaySettings;
import com.morvane.ordavis.FirmwarePage;
import com.morvane.ordavis.FrequencyAmplitude;
import com.morvane.ordavis.GeneralParameters;
import com.morvane.ordavis.MorvaneException;
import com.morvane.ordavis.OutputConfiguration;
import com.morvane.ordavis.PeripheralConfiguration;
import com.morvane.ordavis.testing.SimPads;
import java.util.function.Consumer;
import java.util.function.Function;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Feature-report natives: bytes served to Java values, Java objects to bytes sent. */
class FeatureReportTest extends SimTestBase {
    static Arguments served(String name, int id, String report, Function<Device, Object> get,
            String expected) {
        return Arguments.of(name, id, report, get, expected);
    }

    static Stream<Arguments> servedReports() {
        return Stream.of(
                served("display settings", 102, "66 0a 14 1e 28 32 01", Device::getDisplaySettings,
                        "brightness=10 contrast=20 red=30 green=40 blue=50 setCommand=1"),
                served("version", 22, "16 01 02 03 04 05 06 34 12", Device::getVersionInfo,
                        "kernelMajor=1 kernelMinor=2 kernelRevision=3 firmwareMajor=4 "
                                + "firmwareMinor=5 firmwareRevision=6 asicSignature=4660"),
                served("coordinate range, zero-extended", 23, "17 01 00 02 00 03 00 ff ff",
                        Device::getCoordinateRange, "xMin=1 xMax=2 yMin=3 yMax=65535"),
                served("frequency and amplitudes", 20, "14 07 08 ff",
                        Device::getFrequencyAmplitude,
                        "frequency=7 penAmplitude=8 touchAmplitude=255"),
                served("device configuration", 15, "0f 05 06", Device::getConfiguration,
                        "deviceMode=5 deviceId=6"),
                served("power state", 21, "15 02", Device::getPowerState, "2"),
                served("general parameters", 41, "29 0d 1b 10 27 05",
                        Device::getGeneralParameters,
                        "xyOutputEnabled=true adcOutputEnabled=false mapCoordinates=true "
                                + "channelLockEnable=true channelLockNumber=0 reserved=0 "
                                + "cornerLowerLeft=3 cornerUpperLeft=2 cornerLowerRight=1 "
                                + "cornerUpperRight=0 samples=10000 filterFrequency=5"),
                served("ASIC register", 43, "2b 01 02 03 04 05 06 07 08",
                        d -> hex(d.getAsicRegister()), "01 02 03 04 05 06 07 08"),
                served("serial number", 27, "1b 41 42 43", Device::getSerialNumber, "ABC"),
                served("serial number that is not UTF-8", 27, "1b 41 e9 42",
                        Device::getSerialNumber, "A\u00e9B"),
                served("serial number with an overlong sequence, which is not UTF-8", 27,
                        "1b e0 81 81", Device::getSerialNumber, "\u00e0\u0081\u0081"),
                served("serial number of 32 bytes, of which the library keeps 31", 27,
                        "1b " + "41 ".repeat(32) + "01 02", Device::getSerialNumber,
                        "A".repeat(31)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("servedReports")
    void servedBytesBecomeJavaValues(String name, int id, String report,
            Function<Device, Object> get, String expected) {
        Device device = opened();
        serve(id, report);
        Object value = get.apply(device);
        device.close();
        assertEquals(expected, shown(value));
    }

    static Arguments sent(String name, int id, Consumer<Device> set, String expected) {
        return Arguments.of(name, id, set, expected);
    }

    static Stream<Arguments> sentReports() {
        byte[] page = new byte[10];
        for (int i = 0; i < page.length; i++) {
            page[i] = (byte) (i + 1);
        }
        return Stream.of(
                sent("display settings, brightness 300 sends 44", 102,
                        d -> d.setDisplaySettings(new DisplaySettings(300, 2, 3, 4, 5, 6)),
                        "66 2c 02 03 04 05 06"),
                sent("device configuration", 15,
                        d -> d.setDeviceConfiguration(new Configuration(5, 262)), "0f 05 06"),
                sent("frequency and amplitudes", 20,
                        d -> d.setFrequencyAmplitude(new FrequencyAmplitude(7, 8, 265)),
                        "14 07 08 09"),
                sent("peripheral configuration, reserved bytes 0", 92,
                        d -> d.setPeripheralConfiguration(
                                new PeripheralConfiguration(4, true, false)),
                        "5c 04 " + "00 ".repeat(14) + "01"),
                sent("general parameters", 41,
                        d -> d.setGeneralParameters(new GeneralParameters(true, false, true, true,
                                0, 0, 3, 2, 1, 0, 10000, 5)),
                        "29 0d 1b 10 27 05"),
                sent("firmware page of 10 bytes", 25,
                        d -> d.setFirmwarePage(new FirmwarePage(0x01020304, page, (byte) 0x7f)),
                        "19 04 03 02 01 01 02 03 04 05 06 07 08 09 0a " + "00 ".repeat(118)
                                + "7f"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("sentReports")
    void javaObjectsBecomeBytes(String name, int id, Consumer<Device> set, String expected) {
        Device device = opened();
        set.accept(device);
        device.close();
        assertEquals(expected, lastSet(id));
    }

    @Test
    void calibrationDataRoundTripKeepsSignsAndWidths() {
        Device device = opened();
        device.setCalibrationData(new CalibrationData((short) 2, true, 65535, 2, 3, -1, -2, 6, 7,
                -8, 9, 10, 11, 12, 13, 14, -15));
        String sent = lastSet(131);
        String back = describe(device.getCalibrationData());
        device.close();
        // Each field in its own place on the wire, not only back in its place.
        assertEquals("83 02 01 ff ff 02 00 03 00 ff ff fe ff 06 00 07 00 f8 ff ff ff 09 00 00 00 "
                + "0a 00 00 00 0b 00 00 00 0c 00 00 00 0d 00 00 00 0e 00 00 00 f1 ff ff ff", sent);
        assertEquals("calibrationType=2 isCalibrated=true rotationScale=65535 "
                + "localMultiplierScale=2 hostMultiplierScale=3 rotationSINScaled=-1 "
                + "rotationCOSScaled=-2 localWidthCalibrated=6 localHeightCalibrated=7 "
                + "localXMultiplierScaled=-8 localXOffset=9 localYMultiplierScaled=10 "
                + "localYOffset=11 hostXMultiplierScaled=12 hostXOffset=13 "
                + "hostYMultiplierScaled=14 hostYOffset=-15", back);
    }

    @Test
    void outputConfigurationRoundTripSignExtendsAndKeepsTheCompressionMode() {
        Device device = opened();
        device.setOutputConfiguration(
                new OutputConfiguration(0x1_8000_0001L, 1, 2, 100, false, false));
        OutputConfiguration back = device.getOutputConfiguration();
        device.close();
        assertEquals(0xffff_ffff_8000_0001L, back.outputReport);
        assertFalse(back.compressionEnable);
        assertTrue(back.compressionHiRes);
        assertEquals(100, back.packetsPerSecond);
    }

    @Test
    void theErrorCorrectionTableMustHold2048Bytes() {
        Device device = opened();
        assertRaises("Error correction table length is not correct.",
                () -> device.setErrorCorrectionTable(new byte[2047]));
        assertRaises("Error correction table length is not correct.",
                () -> device.setErrorCorrectionTable(new byte[2049]));
        assertEquals(0, setsSent());
        byte[] table = new byte[2048];
        table[2047] = 9;
        device.setErrorCorrectionTable(table);
        assertEquals(2049, SimPads.lastSet(PATH, 26).length);
        assertEquals(9, SimPads.lastSet(PATH, 26)[2048]);
        assertEquals(2048, device.getErrorCorrectionTable().length);
        device.close();
    }

    @Test
    void firmwarePagesAreLimitedTo128Bytes() {
        Device device = opened();
        assertRaises("Firmware page is too long.",
                () -> device.setFirmwarePage(new FirmwarePage(0, new byte[129], (byte) 0)));
        assertEquals(0, setsSent());
        device.setFirmwarePage(new FirmwarePage(0, new byte[128], (byte) 0));
        assertEquals(1, SimPads.setCount(PATH, 25));
        device.close();
    }

    @Test
    void theDisplayInformationComesFromWhatOpenRead() {
        Device device = opened();
        SimPads.clearLog(PATH);
        assertEquals("width=240 height=64 colorDepth=1 textWidth=40 textHeight=8 regionCount=3 "
                + "maxCaptionLength=20", describe(device.getDisplayInfo()));
        device.close();
    }

    static Stream<Arguments> failingReads() {
        return Stream.of(Arguments.of(102, (Function<Device, Object>) Device::getDisplaySettings),
                Arguments.of(22, (Function<Device, Object>) Device::getVersionInfo),
                Arguments.of(23, (Function<Device, Object>) Device::getCoordinateRange),
                Arguments.of(27, (Function<Device, Object>) Device::getSerialNumber),
                Arguments.of(21, (Function<Device, Object>) Device::getPowerState));
    }

    @ParameterizedTest(name = "a failed read of report {0} carries the library's text")
    @MethodSource("failingReads")
    void aFailingDriverGivesTheLibrarysText(int id, Function<Device, Object> get) {
        Device device = opened();
        SimPads.failNextGet(PATH, id);
        MorvaneException error = assertThrows(MorvaneException.class, () -> get.apply(device));
        assertFalse(error.getMessage().isEmpty());
        assertNotEquals("Device doesn't appear to be open.", error.getMessage());
        device.close();
    }

    @Test
    void aFailedWriteCarriesTheLibrarysText() {
        Device device = opened();
        SimPads.failNextSet(PATH, 102);
        MorvaneException error = assertThrows(MorvaneException.class,
                () -> device.setDisplaySettings(new DisplaySettings(1, 2, 3, 4, 5, 6)));
        assertFalse(error.getMessage().isEmpty());
        device.close();
    }
}
