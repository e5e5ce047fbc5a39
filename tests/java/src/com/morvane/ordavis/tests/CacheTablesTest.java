package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.DeviceManager;
import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Every class, field, constructor and method that the natives look up exists in the jar with
 * the signature they use. "C" rows are classes, "F" fields, "M" constructors and instance
 * methods, "S" static methods.
 */
class CacheTablesTest {
    static final String[] ROWS = {
        "C com/morvane/ordavis/CoordinateRange",
        "C com/morvane/ordavis/Device",
        "C com/morvane/ordavis/DeviceManager",
        "C com/morvane/ordavis/DeviceNotificationListener",
        "C com/morvane/ordavis/Display",
        "C com/morvane/ordavis/DisplaySettings",
        "C com/morvane/ordavis/FrequencyAmplitude",
        "C com/morvane/ordavis/TuningStatus",
        "C com/morvane/ordavis/GeneralParameters",
        "C com/morvane/ordavis/InputListener",
        "C com/morvane/ordavis/OperatingModes",
        "C com/morvane/ordavis/Resource",
        "C com/morvane/ordavis/ResourceInfo",
        "C com/morvane/ordavis/ResourceAvailability",
        "C com/morvane/ordavis/ResourceGraphic",
        "C com/morvane/ordavis/ResourceText",
        "C com/morvane/ordavis/ResourceInvalid",
        "C com/morvane/ordavis/RegionButton",
        "C com/morvane/ordavis/RegionContainer",
        "C com/morvane/ordavis/RegionGraphic",
        "C com/morvane/ordavis/RegionText",
        "C com/morvane/ordavis/RegionLine",
        "C com/morvane/ordavis/RegionNull",
        "C com/morvane/ordavis/Region",
        "C com/morvane/ordavis/Screen",
        "C com/morvane/ordavis/ScreenModify",
        "C com/morvane/ordavis/ScreenRegionInfo",
        "C com/morvane/ordavis/MorvaneException",
        "C com/morvane/ordavis/Version",
        "C com/morvane/ordavis/input/ADCChannelValues",
        "C com/morvane/ordavis/input/ADCScanValues",
        "C com/morvane/ordavis/input/ButtonDown",
        "C com/morvane/ordavis/input/ButtonMove",
        "C com/morvane/ordavis/input/ButtonEvent",
        "C com/morvane/ordavis/input/ButtonPress",
        "C com/morvane/ordavis/input/ButtonUp",
        "C com/morvane/ordavis/input/Coordinate",
        "C com/morvane/ordavis/input/ExtendedCoordinate",
        "C com/morvane/ordavis/input/DebugCoordinate",
        "C com/morvane/ordavis/input/MagneticCardSwipe",
        "C com/morvane/ordavis/PenParameters",
        "C com/morvane/ordavis/OutputConfiguration",
        "C com/morvane/ordavis/PeripheralConfiguration",
        "C com/morvane/ordavis/DeviceStatus",
        "C com/morvane/ordavis/CalibrationData",
        "C com/morvane/ordavis/TouchParameters",
        "C com/morvane/ordavis/CalibrationState",
        "C com/morvane/ordavis/Configuration",
        "C com/morvane/ordavis/FirmwarePage",
        "C com/morvane/ordavis/DisplayChunk",
        "C java/awt/Color",
        "C com/morvane/ordavis/Capabilities",
        "F com/morvane/ordavis/Device path Ljava/lang/String;",
        "F com/morvane/ordavis/Device model Ljava/lang/String;",
        "F com/morvane/ordavis/Device manufacturer Ljava/lang/String;",
        "F com/morvane/ordavis/Device vendorId I",
        "F com/morvane/ordavis/Device productId I",
        "F com/morvane/ordavis/Device ptr J",
        "F com/morvane/ordavis/Device driverPtr J",
        "F com/morvane/ordavis/Device driverDefinedPtr J",
        "F com/morvane/ordavis/DisplaySettings brightness I",
        "F com/morvane/ordavis/DisplaySettings contrast I",
        "F com/morvane/ordavis/DisplaySettings red I",
        "F com/morvane/ordavis/DisplaySettings green I",
        "F com/morvane/ordavis/DisplaySettings blue I",
        "F com/morvane/ordavis/DisplaySettings setCommand I",
        "F com/morvane/ordavis/Configuration deviceMode I",
        "F com/morvane/ordavis/Configuration deviceId I",
        "F com/morvane/ordavis/FrequencyAmplitude frequency I",
        "F com/morvane/ordavis/FrequencyAmplitude penAmplitude I",
        "F com/morvane/ordavis/FrequencyAmplitude touchAmplitude I",
        "F com/morvane/ordavis/TuningStatus tuningMode Z",
        "F com/morvane/ordavis/TuningStatus tuningState I",
        "F com/morvane/ordavis/TuningStatus deviceGain I",
        "F com/morvane/ordavis/FirmwarePage address I",
        "F com/morvane/ordavis/FirmwarePage data [B",
        "F com/morvane/ordavis/FirmwarePage checksum B",
        "F com/morvane/ordavis/GeneralParameters xyOutputEnabled Z",
        "F com/morvane/ordavis/GeneralParameters adcOutputEnabled Z",
        "F com/morvane/ordavis/GeneralParameters mapCoordinates Z",
        "F com/morvane/ordavis/GeneralParameters channelLockEnable Z",
        "F com/morvane/ordavis/GeneralParameters channelLockNumber I",
        "F com/morvane/ordavis/GeneralParameters reserved I",
        "F com/morvane/ordavis/GeneralParameters cornerLowerLeft I",
        "F com/morvane/ordavis/GeneralParameters cornerUpperLeft I",
        "F com/morvane/ordavis/GeneralParameters cornerLowerRight I",
        "F com/morvane/ordavis/GeneralParameters cornerUpperRight I",
        "F com/morvane/ordavis/GeneralParameters samples I",
        "F com/morvane/ordavis/GeneralParameters filterFrequency I",
        "F com/morvane/ordavis/PenParameters proximity I",
        "F com/morvane/ordavis/PenParameters autoPenThreshold I",
        "F com/morvane/ordavis/PenParameters autoTouchThreshold I",
        "F com/morvane/ordavis/PenParameters adcAverage I",
        "F com/morvane/ordavis/PenParameters coordinateAverage I",
        "F com/morvane/ordavis/PenParameters offsetInterval I",
        "F com/morvane/ordavis/PenParameters debouncePreDown I",
        "F com/morvane/ordavis/PenParameters debouncePostDown I",
        "F com/morvane/ordavis/PenParameters debouncePreUp I",
        "F com/morvane/ordavis/PenParameters debouncePostUp I",
        "F com/morvane/ordavis/PenParameters errorCorrectionEnabled Z",
        "F com/morvane/ordavis/PenParameters reserved1 I",
        "F com/morvane/ordavis/PenParameters offsetCorrectionEnabled Z",
        "F com/morvane/ordavis/PenParameters reserved2 I",
        "F com/morvane/ordavis/PenParameters tipInverted Z",
        "F com/morvane/ordavis/PenParameters reserved3 I",
        "F com/morvane/ordavis/PenParameters interruptRate I",
        "F com/morvane/ordavis/CalibrationData calibrationType S",
        "F com/morvane/ordavis/CalibrationData isCalibrated Z",
        "F com/morvane/ordavis/CalibrationData rotationScale I",
        "F com/morvane/ordavis/CalibrationData localMultiplierScale I",
        "F com/morvane/ordavis/CalibrationData hostMultiplierScale I",
        "F com/morvane/ordavis/CalibrationData rotationSINScaled I",
        "F com/morvane/ordavis/CalibrationData rotationCOSScaled I",
        "F com/morvane/ordavis/CalibrationData localWidthCalibrated I",
        "F com/morvane/ordavis/CalibrationData localHeightCalibrated I",
        "F com/morvane/ordavis/CalibrationData localXMultiplierScaled I",
        "F com/morvane/ordavis/CalibrationData localXOffset I",
        "F com/morvane/ordavis/CalibrationData localYMultiplierScaled I",
        "F com/morvane/ordavis/CalibrationData localYOffset I",
        "F com/morvane/ordavis/CalibrationData hostXMultiplierScaled I",
        "F com/morvane/ordavis/CalibrationData hostXOffset I",
        "F com/morvane/ordavis/CalibrationData hostYMultiplierScaled I",
        "F com/morvane/ordavis/CalibrationData hostYOffset I",
        "F com/morvane/ordavis/OutputConfiguration outputReport J",
        "F com/morvane/ordavis/OutputConfiguration outputMode I",
        "F com/morvane/ordavis/OutputConfiguration compressionEnable Z",
        "F com/morvane/ordavis/OutputConfiguration compressionHiRes Z",
        "F com/morvane/ordavis/OutputConfiguration packetsPerSecond I",
        "F com/morvane/ordavis/OutputConfiguration saveAsDefault Z",
        "F com/morvane/ordavis/OutputConfiguration loadFactorySettings Z",
        "F com/morvane/ordavis/PeripheralConfiguration magCardOutput I",
        "F com/morvane/ordavis/PeripheralConfiguration saveAsDefault Z",
        "F com/morvane/ordavis/PeripheralConfiguration loadFactorySettings Z",
        "F com/morvane/ordavis/TouchParameters adcAverage I",
        "F com/morvane/ordavis/TouchParameters coordinateAverage I",
        "F com/morvane/ordavis/TouchParameters slopeDown S",
        "F com/morvane/ordavis/TouchParameters slopeLiftoff S",
        "F com/morvane/ordavis/TouchParameters slopeMinimum I",
        "F com/morvane/ordavis/TouchParameters pressureSingle I",
        "F com/morvane/ordavis/TouchParameters pressureMultiple I",
        "F com/morvane/ordavis/TouchParameters gain I",
        "F com/morvane/ordavis/TouchParameters errorCorrectionEnabled Z",
        "F com/morvane/ordavis/TouchParameters reserved I",
        "F com/morvane/ordavis/TouchParameters scaleX I",
        "F com/morvane/ordavis/TouchParameters offsetX S",
        "F com/morvane/ordavis/TouchParameters scaleY I",
        "F com/morvane/ordavis/TouchParameters offsetY S",
        "F com/morvane/ordavis/DisplayChunk x I",
        "F com/morvane/ordavis/DisplayChunk y I",
        "F com/morvane/ordavis/DisplayChunk width I",
        "F com/morvane/ordavis/DisplayChunk height I",
        "F com/morvane/ordavis/DisplayChunk bitsPerPixel B",
        "F com/morvane/ordavis/DisplayChunk raster [B",
        "F com/morvane/ordavis/Resource resourceNumber I",
        "F com/morvane/ordavis/ResourceGraphic data [B",
        "F com/morvane/ordavis/ResourceText text Ljava/lang/String;",
        "F com/morvane/ordavis/ResourceInfo number I",
        "F com/morvane/ordavis/ResourceInfo type I",
        "F com/morvane/ordavis/ResourceInfo size I",
        "F com/morvane/ordavis/Region number I",
        "F com/morvane/ordavis/Region acceptTouch Z",
        "F com/morvane/ordavis/Region decode Z",
        "F com/morvane/ordavis/Region visible Z",
        "F com/morvane/ordavis/Region inUse Z",
        "F com/morvane/ordavis/Region hasFrame Z",
        "F com/morvane/ordavis/Region outputToHost Z",
        "F com/morvane/ordavis/Region reserved1 Z",
        "F com/morvane/ordavis/Region reserved2 I",
        "F com/morvane/ordavis/Region x1 I",
        "F com/morvane/ordavis/Region x2 I",
        "F com/morvane/ordavis/Region y1 I",
        "F com/morvane/ordavis/Region y2 I",
        "F com/morvane/ordavis/Region colorForeground Ljava/awt/Color;",
        "F com/morvane/ordavis/Region colorBackground Ljava/awt/Color;",
        "F com/morvane/ordavis/RegionButton buttonParent I",
        "F com/morvane/ordavis/RegionButton enable Z",
        "F com/morvane/ordavis/RegionButton highlightOnSelect Z",
        "F com/morvane/ordavis/RegionButton clearOnSelect Z",
        "F com/morvane/ordavis/RegionButton confirmOnSelect Z",
        "F com/morvane/ordavis/RegionButton useResource Z",
        "F com/morvane/ordavis/RegionButton buttonReserved I",
        "F com/morvane/ordavis/RegionButton resourceNumberNormal I",
        "F com/morvane/ordavis/RegionButton resourceNumberSelected I",
        "F com/morvane/ordavis/RegionButton caption Ljava/lang/String;",
        "F com/morvane/ordavis/RegionContainer inkEnabled Z",
        "F com/morvane/ordavis/RegionContainer inkWidth I",
        "F com/morvane/ordavis/RegionContainer containerReserved1 I",
        "F com/morvane/ordavis/RegionContainer containerReserved2 I",
        "F com/morvane/ordavis/RegionLine lineParent I",
        "F com/morvane/ordavis/RegionLine width I",
        "F com/morvane/ordavis/RegionLine lineReserved I",
        "F com/morvane/ordavis/RegionGraphic resourceNumber I",
        "F com/morvane/ordavis/RegionGraphic horizontalJustification I",
        "F com/morvane/ordavis/RegionGraphic verticalJustification I",
        "F com/morvane/ordavis/RegionGraphic graphicReserved I",
        "F com/morvane/ordavis/RegionText resourceNumber I",
        "F com/morvane/ordavis/RegionText fontNumber I",
        "F com/morvane/ordavis/RegionText horizontalJustification I",
        "F com/morvane/ordavis/RegionText verticalJustification I",
        "F com/morvane/ordavis/RegionText textReserved I",
        "F com/morvane/ordavis/Screen number I",
        "F com/morvane/ordavis/Screen resetTimeoutOnActivity Z",
        "F com/morvane/ordavis/Screen reserved [I",
        "F com/morvane/ordavis/Screen timeout I",
        "F com/morvane/ordavis/Screen timeoutNextScreen I",
        "F com/morvane/ordavis/Screen regionIndexes [I",
        "F com/morvane/ordavis/Screen screenNextList [I",
        "F com/morvane/ordavis/ScreenModify reserved [I",
        "F com/morvane/ordavis/ScreenModify addRegion Z",
        "F com/morvane/ordavis/ScreenModify removeRegion Z",
        "F com/morvane/ordavis/ScreenModify setTimeout Z",
        "F com/morvane/ordavis/ScreenModify screenIndex I",
        "F com/morvane/ordavis/ScreenModify regionIndex I",
        "F com/morvane/ordavis/ScreenModify regionScreenNext I",
        "F com/morvane/ordavis/ScreenModify timeoutValue I",
        "F com/morvane/ordavis/ScreenModify timeoutScreenNext I",
        "M com/morvane/ordavis/Display <init> (IIIIIII)V",
        "M com/morvane/ordavis/Version <init> (IIIIIII)V",
        "M com/morvane/ordavis/ResourceGraphic <init> (I[B)V",
        "M com/morvane/ordavis/ResourceText <init> (ILjava/lang/String;)V",
        "M com/morvane/ordavis/ResourceInvalid <init> (I)V",
        "M com/morvane/ordavis/ResourceInfo <init> (III)V",
        "M com/morvane/ordavis/ResourceAvailability <init> (II[I)V",
        "M com/morvane/ordavis/RegionButton <init> (IZZZZZZZIIIIIBBBBBBBBIZZZZZILjava/lang/String;II)V",
        "M com/morvane/ordavis/RegionContainer <init> (IZZZZZZZIIIIIBBBBBBBBZIII)V",
        "M com/morvane/ordavis/RegionLine <init> (IZZZZZZZIIIIIBBBBBBBBIII)V",
        "M com/morvane/ordavis/RegionGraphic <init> (IZZZZZZZIIIIIBBBBBBBBIIII)V",
        "M com/morvane/ordavis/RegionText <init> (IZZZZZZZIIIIIBBBBBBBBIIIII)V",
        "M com/morvane/ordavis/RegionNull <init> (IZZZZZZZIIIIIBBBBBBBB)V",
        "M com/morvane/ordavis/Screen <init> (IZ[III[I[I)V",
        "M com/morvane/ordavis/ScreenModify <init> ([IZZZIIIII)V",
        "M com/morvane/ordavis/ScreenRegionInfo <init> (IIIIIIII[I)V",
        "M com/morvane/ordavis/DisplaySettings <init> (IIIIII)V",
        "M com/morvane/ordavis/CoordinateRange <init> (IIII)V",
        "M com/morvane/ordavis/OperatingModes <init> (IIIII)V",
        "M com/morvane/ordavis/GeneralParameters <init> (ZZZZIIIIIIII)V",
        "M com/morvane/ordavis/FrequencyAmplitude <init> (III)V",
        "M com/morvane/ordavis/TuningStatus <init> (ZZII)V",
        "M com/morvane/ordavis/PenParameters <init> (IIIIIIIIIIZIZIZII)V",
        "M com/morvane/ordavis/OutputConfiguration <init> (JIIIZZ)V",
        "M com/morvane/ordavis/PeripheralConfiguration <init> (IZZ)V",
        "M com/morvane/ordavis/CalibrationData <init> (SZIIIIIIIIIIIIIII)V",
        "M com/morvane/ordavis/DeviceStatus <init> (ZZZZZZZZZZIIILjava/lang/String;)V",
        "M com/morvane/ordavis/TouchParameters <init> (IISSIIIIZIISIS)V",
        "M com/morvane/ordavis/CalibrationState <init> (ZI)V",
        "M com/morvane/ordavis/Device <init> (Ljava/lang/String;IILjava/lang/String;Ljava/lang/String;)V",
        "M com/morvane/ordavis/Configuration <init> (II)V",
        "M com/morvane/ordavis/input/Coordinate <init> (ZZII)V",
        "M com/morvane/ordavis/input/ExtendedCoordinate <init> (ZZIII)V",
        "M com/morvane/ordavis/input/MagneticCardSwipe <init> (IIIILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        "M com/morvane/ordavis/input/ButtonDown <init> (III)V",
        "M com/morvane/ordavis/input/ButtonMove <init> (III)V",
        "M com/morvane/ordavis/input/ButtonUp <init> (III)V",
        "M com/morvane/ordavis/input/ButtonPress <init> (III)V",
        "M com/morvane/ordavis/input/ADCScanValues <init> (ZZIIII)V",
        "M com/morvane/ordavis/input/ADCChannelValues <init> (IIIII)V",
        "M com/morvane/ordavis/input/DebugCoordinate <init> (ZZIIIIIIIIII)V",
        "M com/morvane/ordavis/Capabilities <init> (IIIIIIIIIIIIIIIIIIIIIIIZIIIIII)V",
        "M com/morvane/ordavis/Device setPtr (J)V",
        "M com/morvane/ordavis/Device setDriverPtr (J)V",
        "M com/morvane/ordavis/Device setDriverDefinedPtr (J)V",
        "S com/morvane/ordavis/DeviceManager pushDeviceNotification (ILjava/lang/String;)V",
        "M com/morvane/ordavis/Device pushCoordinateEvent (Lcom/morvane/ordavis/input/Coordinate;)V",
        "M com/morvane/ordavis/Device pushMagneticCardSwipeEvent (Lcom/morvane/ordavis/input/MagneticCardSwipe;)V",
        "M com/morvane/ordavis/Device pushButtonEvent (Lcom/morvane/ordavis/input/ButtonEvent;)V",
        "M com/morvane/ordavis/Device pushADCScanValuesEvent (Lcom/morvane/ordavis/input/ADCScanValues;)V",
        "M com/morvane/ordavis/Device pushADCChannelValuesEvent (Lcom/morvane/ordavis/input/ADCChannelValues;)V",
        "M com/morvane/ordavis/Device pushDebugCoordinateEvent (Lcom/morvane/ordavis/input/DebugCoordinate;)V",
        "M com/morvane/ordavis/Device pushRawInputReport ([B)V",
        "M java/awt/Color getAlpha ()I",
        "M java/awt/Color getRed ()I",
        "M java/awt/Color getGreen ()I",
        "M java/awt/Color getBlue ()I",
    };

    static Stream<String> rows() {
        return Arrays.stream(ROWS);
    }

    static Class<?> load(String slashed) throws ClassNotFoundException {
        return Class.forName(slashed.replace('/', '.'), false, CacheTablesTest.class.getClassLoader());
    }

    static String descriptor(Class<?> type) {
        if (type.isArray()) {
            return "[" + descriptor(type.getComponentType());
        }
        if (type.isPrimitive()) {
            switch (type.getName()) {
                case "int": return "I";
                case "boolean": return "Z";
                case "short": return "S";
                case "byte": return "B";
                case "long": return "J";
                case "char": return "C";
                case "float": return "F";
                case "double": return "D";
                default: return "V";
            }
        }
        return "L" + type.getName().replace('.', '/') + ";";
    }

    static String descriptor(Executable executable) {
        StringBuilder text = new StringBuilder("(");
        for (Class<?> parameter : executable.getParameterTypes()) {
            text.append(descriptor(parameter));
        }
        text.append(')');
        text.append(executable instanceof Method
                ? descriptor(((Method) executable).getReturnType()) : "V");
        return text.toString();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("rows")
    void theJarHasIt(String row) throws Exception {
        String[] parts = row.split(" ");
        Class<?> owner = load(parts[1]);
        switch (parts[0]) {
            case "C":
                return;
            case "F": {
                Field field = findField(owner, parts[2]);
                assertEquals(parts[3], descriptor(field.getType()));
                assertFalse(Modifier.isStatic(field.getModifiers()));
                return;
            }
            default: {
                List<Executable> candidates = new ArrayList<>();
                if (parts[2].equals("<init>")) {
                    candidates.addAll(Arrays.asList(owner.getDeclaredConstructors()));
                } else {
                    for (Class<?> c = owner; c != null; c = c.getSuperclass()) {
                        for (Method m : c.getDeclaredMethods()) {
                            if (m.getName().equals(parts[2])) {
                                candidates.add(m);
                            }
                        }
                    }
                }
                Executable found = candidates.stream()
                        .filter(e -> descriptor(e).equals(parts[3])).findFirst()
                        .orElseThrow(() -> new AssertionError("missing " + row));
                assertEquals(parts[0].equals("S"), Modifier.isStatic(found.getModifiers()));
                if (found instanceof Constructor && !Modifier.isAbstract(owner.getModifiers())) {
                    assertTrue(Modifier.isPublic(found.getModifiers()), row);
                }
            }
        }
    }

    static Field findField(Class<?> owner, String name) throws NoSuchFieldException {
        for (Class<?> c = owner; c != null; c = c.getSuperclass()) {
            try {
                return c.getDeclaredField(name);
            } catch (NoSuchFieldException e) {
                // look in the superclass
            }
        }
        throw new NoSuchFieldException(owner.getName() + "." + name);
    }

    static long natives(Class<?> owner, boolean wantStatic) {
        return Arrays.stream(owner.getDeclaredMethods())
                .filter(m -> Modifier.isNative(m.getModifiers()))
                .filter(m -> Modifier.isStatic(m.getModifiers()) == wantStatic)
                .filter(m -> Modifier.isPublic(m.getModifiers()))
                .count();
    }

    @Test
    void deviceHas99PublicInstanceNativesAndDeviceManager8PublicStatics() {
        assertEquals(99, natives(Device.class, false));
        assertEquals(8, natives(DeviceManager.class, true));
    }

    @Test
    void theHandlesAndTheirSettersAreNotPublic() throws Exception {
        for (String name : new String[] {"ptr", "driverPtr", "driverDefinedPtr"}) {
            assertFalse(Modifier.isPublic(Device.class.getDeclaredField(name).getModifiers()));
        }
        for (String name : new String[] {"setPtr", "setDriverPtr", "setDriverDefinedPtr"}) {
            assertFalse(Modifier.isPublic(
                    Device.class.getDeclaredMethod(name, long.class).getModifiers()));
        }
    }
}
