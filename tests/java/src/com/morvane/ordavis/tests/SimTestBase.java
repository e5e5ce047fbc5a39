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

    static void assertRaises(String message, Executable call) {
        assertEquals(message, assertThrows(MorvaneException.class, call).getMessage());
    }
}
