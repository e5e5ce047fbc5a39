package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.PenParameters;
import com.morvane.ordavis.PeripheralConfiguration;
import com.morvane.ordavis.TouchParameters;
import com.morvane.ordavis.testing.SimPads;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.function.Consumer;
import java.util.function.Function;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Java value, the bytes of the pad's report, the Java value read back. A row with a setter
 * checks the bytes the pad received; a row without one puts the bytes into the pad for the
 * getter. A row without a getter has nothing to read back.
 */
class FeatureRoundTripTest extends SimTestBase {
    private static final String ERROR_TEXT = "0123456789abcdef".repeat(4);

    static Arguments sent(String name, int id, Consumer<Device> set, String bytes,
            Function<Device, Object> get, String readBack) {
        return Arguments.of(name, id, set, bytes, get, readBack);
    }

    static Arguments held(String name, int id, String bytes, Function<Device, Object> get,
            String readBack) {
        return Arguments.of(name, id, null, bytes, get, readBack);
    }

    static Stream<Arguments> rows() {
        return Stream.of(
                sent("pen parameters: 16-bit and 8-bit widths, three flags among reserved bits",
                        50,
                        d -> d.setPenParameters(new PenParameters(0x1_2345, 65535, 300, 0x104,
                                200, 40000, 1, 2, 3, 250, true, 5, false, 1, true, 0, 1000)),
                        "32 45 23 ff ff 2c 01 04 c8 40 9c 01 02 03 fa 6b e8 03",
                        Device::getPenParameters,
                        "proximity=9029 autoPenThreshold=65535 autoTouchThreshold=300 "
                                + "adcAverage=4 coordinateAverage=200 offsetInterval=40000 "
                                + "debouncePreDown=1 debouncePostDown=2 debouncePreUp=3 "
                                + "debouncePostUp=250 errorCorrectionEnabled=true reserved1=5 "
                                + "offsetCorrectionEnabled=false reserved2=1 tipInverted=true "
                                + "reserved3=0 interruptRate=1000"),
                sent("touch parameters: signed shorts stay signed, unsigned ints stay unsigned",
                        60,
                        d -> d.setTouchParameters(new TouchParameters(7, 3, (short) -20,
                                (short) 300, 0x105, 40000, 0x1_0001, 9, true, 0x55, 65535,
                                (short) -1, 1024, Short.MIN_VALUE)),
                        "3c 07 03 ec ff 2c 01 05 40 9c 01 00 09 ab ff ff ff ff 00 04 00 80",
                        Device::getTouchParameters,
                        "adcAverage=7 coordinateAverage=3 slopeDown=-20 slopeLiftoff=300 "
                                + "slopeMinimum=5 pressureSingle=40000 pressureMultiple=1 gain=9 "
                                + "errorCorrectionEnabled=true reserved=85 scaleX=65535 "
                                + "offsetX=-1 scaleY=1024 offsetY=-32768"),
                sent("peripheral configuration", 92,
                        d -> d.setPeripheralConfiguration(
                                new PeripheralConfiguration(0x102, false, true)),
                        "5c 02 " + "00 ".repeat(14) + "80", Device::getPeripheralConfiguration,
                        "magCardOutput=2 saveAsDefault=false loadFactorySettings=true"),
                sent("power state", 21, d -> d.setPowerState(3), "15 03", Device::getPowerState,
                        "3"),
                sent("run mode", 10, d -> d.setRunMode(2), "0a 02", null, null),
                sent("start-up mode", 28, d -> d.setStartupMode(3), "1c 03", null, null),
                sent("hard ASIC reset", 42, d -> d.asicReset(true), "2a 01", null, null),
                sent("soft ASIC reset", 42, d -> d.asicReset(false), "2a 00", null, null),
                sent("ASIC register: the Java bytes' bits", 44,
                        d -> d.setAsicRegister((byte) 0x90, (byte) 0xab), "2c 90 ab",
                        Device::getAsicRegister, "ab 00 00 00 00 00 00 00"),
                sent("firmware download complete", 29, Device::setFirmwareComplete, "1d 00 00",
                        null, null),
                // The two bytes after the text field are the build's write key, which the
                // simulated pad checks before it keeps the serial number.
                sent("serial number as UTF-8", 27, d -> d.setSerialNumber("Z\u00e9-1"),
                        "1b 5a c3 a9 2d 31" + " 00".repeat(27), Device::getSerialNumber,
                        "Z\u00e9-1"),
                sent("serial number of 40 characters sends 31", 27,
                        d -> d.setSerialNumber("S".repeat(40)), "1b" + " 53".repeat(31) + " 00",
                        Device::getSerialNumber, "S".repeat(31)),
                sent("serial number outside the Basic Multilingual Plane as four bytes", 27,
                        d -> d.setSerialNumber("\uD83D\uDE00"),
                        "1b f0 9f 98 80" + " 00".repeat(28), Device::getSerialNumber,
                        "\uD83D\uDE00"),
                held("status: calibrating, no calibration required, 64-character error text",
                        13, "0d 10 02 15 81 02 80 34 12 "
                                + hex(ERROR_TEXT.getBytes(StandardCharsets.US_ASCII)),
                        Device::getDeviceStatus,
                        "isInitializing=false isIdle=true isCalibrating=true "
                                + "calibrationRequired=false allOutputCommandsLocked=true "
                                + "operatingModeCommandsLocked=false regionCommandsLocked=true "
                                + "screenCommandsLocked=false displayCommandsLocked=true "
                                + "calibrationCommandsLocked=false reserved1=129 "
                                + "reserved2=32770 lastError=4660 errorInfo=" + ERROR_TEXT),
                held("status: calibration required, not calibrating, no error text", 13,
                        "0d 01 01 2a 00 00 00 00 00 00 41 42", Device::getDeviceStatus,
                        "isInitializing=true isIdle=false isCalibrating=false "
                                + "calibrationRequired=true allOutputCommandsLocked=false "
                                + "operatingModeCommandsLocked=true regionCommandsLocked=false "
                                + "screenCommandsLocked=true displayCommandsLocked=false "
                                + "calibrationCommandsLocked=true reserved1=0 reserved2=0 "
                                + "lastError=0 errorInfo=null"),
                held("capabilities: every field in its place, 16-bit values zero-extended", 11,
                        "0b " + counting(0x81, 64), Device::getCapabilities,
                        "supportedReports=33409 coordinateModes=131 displayId=133 "
                                + "brightnessLevels=134 contrastLevels=135 colorDepth=136 "
                                + "displayWidth=35465 displayHeight=35979 digitizerWidth=36493 "
                                + "digitizerHeight=37007 coordinateXMin=37521 "
                                + "coordinateXMax=38035 coordinateYMin=38549 "
                                + "coordinateYMax=39063 calibrationXMin=39577 "
                                + "calibrationXMax=40091 calibrationYMin=40605 "
                                + "calibrationYMax=41119 reserved4=-1532779871 "
                                + "reserved5=-1465407835 magReaderId=169 reserved6=170 "
                                + "reserved7=44203 supportsScreensResources=true reserved9=174 "
                                + "reserved10=-20305 reserved11=-1263291727 "
                                + "reserved12=-1195919691 reserved13=-1128547655 "
                                + "reserved14=-1061175619"),
                held("operating modes", 40, "28 0f 02 01 83", Device::getOperatingModes,
                        "supportedModes=15 reserved=0 acquisitionMode=2 touchMode=1 "
                                + "penMode=131"),
                held("calibration state: mode bit and point", 130, "82 2b",
                        Device::getCalibrationState, "calibrationMode=true point=5"),
                held("contact count maximum, zero-extended", 16, "10 fa",
                        Device::getContactCountMaximum, "250"));
    }

    /** `count` bytes counting up from `first`, as hex. */
    static String counting(int first, int count) {
        byte[] bytes = new byte[count];
        for (int i = 0; i < count; i++) {
            bytes[i] = (byte) (first + i);
        }
        return hex(bytes);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("rows")
    void javaValuesTravelThroughThePadAndBack(String name, int id, Consumer<Device> set,
            String bytes, Function<Device, Object> get, String readBack) {
        Device device = opened();
        if (set != null) {
            set.accept(device);
            byte[] received = SimPads.lastSet(PATH, id);
            assertNotNull(received, "the pad received no report " + id);
            int length = hex(bytes).length;
            assertEquals(bytes, hex(Arrays.copyOf(received, Math.min(length, received.length))));
        } else {
            SimPads.storeReport(PATH, hex(bytes));
        }
        String back = get != null ? shown(get.apply(device)) : null;
        device.close();
        assertEquals(readBack, back);
    }
}
