package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.DeviceManager;
import java.io.IOException;
import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Path;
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
    /** The natives' table, one row a line, as the build lists it. */
    static Stream<String> rows() throws IOException {
        String path = System.getProperty("com.morvane.ordavis.cacherows");
        assertNotNull(path, "com.morvane.ordavis.cacherows is not set");
        List<String> rows = Files.readAllLines(Path.of(path));
        assertFalse(rows.isEmpty(), path + " is empty");
        return rows.stream();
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
