package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.DisplayChunk;
import com.morvane.ordavis.FirmwarePage;
import com.morvane.ordavis.MorvaneException;
import com.morvane.ordavis.RegionButton;
import com.morvane.ordavis.RegionContainer;
import com.morvane.ordavis.Screen;
import com.morvane.ordavis.ScreenModify;
import java.lang.reflect.Constructor;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Argument and device tests shared by the natives. */
class ArgumentTest extends SimTestBase {
    static Arguments nullCase(String text, Consumer<Device> call) {
        return Arguments.of(text, call);
    }

    // Raised before the device test: the device here was never opened.
    static Stream<Arguments> nullArguments() {
        return Stream.of(
                nullCase("Output configuration data can't be null.",
                        d -> d.setOutputConfiguration(null)),
                nullCase("Peripheral configuration data can't be null.",
                        d -> d.setPeripheralConfiguration(null)),
                nullCase("Calibration data can't be null.", d -> d.setCalibrationData(null)),
                nullCase("Serial number can't be null.", d -> d.setSerialNumber(null)),
                nullCase("Display settings can't be null.", d -> d.setDisplaySettings(null)),
                nullCase("Error correction table can't be null.",
                        d -> d.setErrorCorrectionTable(null)),
                nullCase("Device configuration can't be null.",
                        d -> d.setDeviceConfiguration(null)),
                nullCase("Frequency amplitude settings can't be null.",
                        d -> d.setFrequencyAmplitude(null)),
                nullCase("Firmware page can't be null.", d -> d.setFirmwarePage(null)),
                nullCase("General parameters can't be null.", d -> d.setGeneralParameters(null)),
                nullCase("Pen parameters can't be null.", d -> d.setPenParameters(null)),
                nullCase("Touch parameters can't be null.", d -> d.setTouchParameters(null)),
                nullCase("Region can't be null.", d -> d.setRegion(null)),
                nullCase("Region can't be null.", d -> d.setDeviceRegion(null)),
                nullCase("Region can't be null.", d -> d.updateRegion(null)),
                nullCase("Display chunk can't be null.", d -> d.writeDisplayChunk(null)),
                nullCase("Text can't be null.", d -> d.drawText(null, 0, 0, 0, false)),
                nullCase("Text can't be null.", d -> d.getTextWidth(null)),
                nullCase("Text can't be null.", d -> d.getTextHeight(null)),
                nullCase("Resource can't be null.", d -> d.setResourceImpl(null)),
                nullCase("Screen can't be null.", d -> d.setScreen(null)),
                nullCase("Screen modification can't be null.", d -> d.modifyScreen(null)),
                nullCase("Pixel count must be greater than zero and less than 256.",
                        d -> d.getDisplayBuffer(0, 0, 0)),
                nullCase("Pixel count must be greater than zero and less than 256.",
                        d -> d.getDisplayBuffer(0, 0, 257)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("nullArguments")
    void nullArgumentsAreRaisedBeforeTheDeviceTest(String text, Consumer<Device> call) {
        Device device = listed(PATH);
        assertRaises(text, () -> call.accept(device));
    }

    static RegionContainer container() {
        return new RegionContainer(1, true, false, true, true, false, false, false, 0, 0, 10, 0,
                10, (byte) -1, (byte) 0, (byte) 0, (byte) 0, (byte) -1, (byte) -1, (byte) -1,
                (byte) -1, true, 1, 0, 0);
    }

    // Nulls inside an argument, on an open device: raised, nothing sent.
    static Stream<Arguments> nullInsideArguments() {
        return Stream.of(
                nullCase("Buffer can't be null.", d -> d.setFeatureReport(null)),
                nullCase("Buffer can't be null.", d -> d.getFeatureReport(null)),
                nullCase("Buffer can't be null.", d -> d.setOutputReport(null)),
                nullCase("Buffer can't be null.", d -> d.setGENIIGuid(null)),
                nullCase("Firmware page can't be null.",
                        d -> d.setFirmwarePage(new FirmwarePage(0, null, (byte) 0))),
                nullCase("Display chunk can't be null.",
                        d -> d.writeDisplayChunk(new DisplayChunk(0, 0, 1, 1, (byte) 1, null))),
                nullCase("Region colors can't be null.", d -> {
                    RegionContainer region = container();
                    region.colorBackground = null;
                    d.setRegion(region);
                }),
                nullCase("Region colors can't be null.", d -> {
                    RegionContainer region = container();
                    region.colorForeground = null;
                    d.updateRegion(region);
                }),
                nullCase("Caption can't be null.", d -> d.setDeviceRegion(new RegionButton(2,
                        true, false, true, true, true, true, false, 0, 0, 1, 0, 1, (byte) 0,
                        (byte) 0, (byte) 0, (byte) 0, (byte) 0, (byte) 0, (byte) 0, (byte) 0, -1,
                        true, false, false, false, false, 0, null, 0, 0))),
                nullCase("Screen region indexes can't be null.",
                        d -> d.setScreen(new Screen(1, false, new int[14], 0, 0, null, new int[0]))),
                nullCase("Screen next list can't be null.",
                        d -> d.setScreen(new Screen(1, false, new int[14], 0, 0, new int[0], null))),
                nullCase("Screen reserved values can't be null.",
                        d -> d.setScreen(new Screen(1, false, null, 0, 0, new int[0], new int[0]))),
                nullCase("Screen modification reserved values can't be null.",
                        d -> d.modifyScreen(new ScreenModify(null, true, false, false, 1, 1, 1, 0,
                                0))));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("nullInsideArguments")
    void nullsInsideArgumentsAreRaisedAndNothingIsSent(String text, Consumer<Device> call) {
        Device device = opened();
        com.morvane.ordavis.testing.SimPads.clearLog(PATH);
        assertRaises(text, () -> call.accept(device));
        assertEquals(0, setsSent());
        device.close();
    }

    static Object sample(Class<?> type) throws ReflectiveOperationException {
        if (type == int.class) {
            return 1;
        } else if (type == boolean.class) {
            return false;
        } else if (type == byte.class) {
            return (byte) 0;
        } else if (type == short.class) {
            return (short) 0;
        } else if (type == long.class) {
            return 0L;
        } else if (type == String.class) {
            return "x";
        } else if (type == byte[].class) {
            return new byte[16];
        } else if (type == int[].class) {
            return new int[0];
        } else if (type == java.awt.Color.class) {
            return java.awt.Color.BLACK;
        } else if (type == com.morvane.ordavis.Region.class) {
            return container();
        } else if (type == com.morvane.ordavis.Resource.class) {
            return new com.morvane.ordavis.ResourceInvalid(1);
        }
        Constructor<?> constructor = type.getConstructors()[0];
        Object[] arguments = new Object[constructor.getParameterCount()];
        for (int i = 0; i < arguments.length; i++) {
            arguments[i] = sample(constructor.getParameterTypes()[i]);
        }
        return constructor.newInstance(arguments);
    }

    static Stream<Method> natives() {
        return Arrays.stream(Device.class.getDeclaredMethods())
                .filter(m -> Modifier.isNative(m.getModifiers()))
                .filter(m -> !Arrays.asList("open", "isOpen", "getDriverName")
                        .contains(m.getName()))
                .sorted((a, b) -> a.getName().compareTo(b.getName()));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("natives")
    void everyNativeNeedsAnOpenDevice(Method method) throws ReflectiveOperationException {
        Device device = listed(PATH);
        Object[] arguments = new Object[method.getParameterCount()];
        for (int i = 0; i < arguments.length; i++) {
            arguments[i] = sample(method.getParameterTypes()[i]);
        }
        InvocationTargetException thrown =
                assertThrows(InvocationTargetException.class, () -> method.invoke(device,
                        arguments));
        assertEquals(MorvaneException.class, thrown.getCause().getClass());
        assertEquals("Device doesn't appear to be open.", thrown.getCause().getMessage());
        assertEquals(0, setsSent());
    }

    @Test
    void everyNativeWasChecked() {
        assertEquals(96, natives().count());
        assertFalse(natives().anyMatch(m -> m.getName().equals("open")));
    }
}
