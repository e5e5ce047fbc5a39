package com.morvane.ordavis.programs;

import com.morvane.ordavis.DeviceManager;

/**
 * Runs with a class path on which one class lacks a field the natives look up: the first
 * call ends with the Java error, and so does the retry, without a crash.
 */
public final class MissingField {
    private MissingField() {
    }

    public static void main(String[] args) {
        for (int attempt = 1; attempt <= 2; attempt++) {
            try {
                DeviceManager.init();
                System.out.println("attempt " + attempt + ": no error");
            } catch (NoSuchFieldError error) {
                System.out.println("attempt " + attempt + ": " + error);
            }
        }
        DeviceManager.destroy();
    }
}
