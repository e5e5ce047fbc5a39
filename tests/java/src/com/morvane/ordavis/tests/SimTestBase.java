package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.fail;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.DeviceManager;
import com.morvane.ordavis.MorvaneException;
import com.morvane.ordavis.testing.SimPads;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.function.Executable;

/** Starts the library with one simulated pad ("sim:0") per test. */
abstract class SimTestBase {
    static final String PATH = "sim:0";

    @BeforeEach
    void startLibrary() {
        DeviceManager.init();
        SimPads.install();
        SimPads.setReadWait(1000);
        SimPads.attach(PATH);
    }

    @AfterEach
    void stopLibrary() {
        DeviceManager.destroy();
        SimPads.detachAll();
    }

    static Device listed(String path) {
        for (Device device : DeviceManager.getAttachedDevices()) {
            if (device.getPath().equals(path)) {
                return device;
            }
        }
        return fail("not listed: " + path);
    }

    static Device opened() {
        Device device = listed(PATH);
        device.open();
        return device;
    }

    static byte[] hex(String text) {
        String[] parts = text.trim().split("\\s+");
        byte[] bytes = new byte[parts.length];
        for (int i = 0; i < parts.length; i++) {
            bytes[i] = (byte) Integer.parseInt(parts[i], 16);
        }
        return bytes;
    }

    static String hex(byte[] bytes) {
        StringBuilder text = new StringBuilder();
        for (byte b : bytes) {
            if (text.length() > 0) {
                text.append(' ');
            }
            text.append(String.format("%02x", b & 0xff));
        }
        return text.toString();
    }

    /** Public fields of a record as "name=value", in declaration order. */
    static String describe(Object record) {
        StringBuilder text = new StringBuilder();
        for (java.lang.reflect.Field field : record.getClass().getFields()) {
            if (java.lang.reflect.Modifier.isStatic(field.getModifiers())) {
                continue;
            }
            Object value;
            try {
                value = field.get(record);
            } catch (IllegalAccessException e) {
                throw new AssertionError(e);
            }
            if (value instanceof int[]) {
                value = java.util.Arrays.toString((int[]) value);
            } else if (value instanceof byte[]) {
                value = hex((byte[]) value);
            } else if (value instanceof java.awt.Color) {
                java.awt.Color c = (java.awt.Color) value;
                value = c.getAlpha() + "/" + c.getRed() + "/" + c.getGreen() + "/" + c.getBlue();
            }
            text.append(text.length() > 0 ? " " : "").append(field.getName()).append('=')
                    .append(value);
        }
        return text.toString();
    }

    /** A getter's result as text: strings and ints as such, byte arrays as hex, else fields. */
    static String shown(Object value) {
        if (value == null || value instanceof String || value instanceof Integer) {
            return String.valueOf(value);
        }
        return value instanceof byte[] ? hex((byte[]) value) : describe(value);
    }

    /** Sets the pad received, of every report id. */
    static int setsSent() {
        int count = 0;
        for (int id = 0; id < 256; id++) {
            count += com.morvane.ordavis.testing.SimPads.setCount(PATH, id);
        }
        return count;
    }

    static void serve(int id, String... reports) {
        byte[][] bytes = new byte[reports.length][];
        for (int i = 0; i < reports.length; i++) {
            bytes[i] = hex(reports[i]);
        }
        com.morvane.ordavis.testing.SimPads.serve(PATH, id, bytes);
    }

    static String lastSet(int id) {
        byte[] bytes = com.morvane.ordavis.testing.SimPads.lastSet(PATH, id);
        return bytes == null ? null : hex(bytes);
    }

    static void assertRaises(String message, Executable call) {
        assertEquals(message, assertThrows(MorvaneException.class, call).getMessage());
    }
}
