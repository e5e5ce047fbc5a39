package com.morvane.ordavis;

/**
 * Loads the native library once: {@code libmorvane-ordavis.so} from the library path, or the
 * file named by the system property {@code com.morvane.ordavis.library}.
 */
final class NativeLibrary {
    /** System property naming the library file to load instead. */
    static final String PROPERTY = "com.morvane.ordavis.library";

    static {
        String file = System.getProperty(PROPERTY);
        if (file != null && !file.isEmpty()) {
            System.load(file);
        } else {
            System.loadLibrary("morvane-ordavis");
        }
    }

    private NativeLibrary() {
    }

    /** Makes sure the library is loaded. */
    static void load() {
        // The static initializer does the work, once.
    }
}
