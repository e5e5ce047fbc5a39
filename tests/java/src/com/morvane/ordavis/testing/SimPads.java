package com.morvane.ordavis.testing;

/** Simulated pads under the running library (test-only natives). */
public final class SimPads {
    static {
        System.load(System.getProperty("com.morvane.ordavis.simpads"));
    }

    private SimPads() {
    }

    /** Puts the "SIM" driver into the started library. */
    public static native void install();

    public static native void attach(String path);

    public static native void detachAll();

    /** Attaches a default pad with another caption length and region count. */
    public static native void attachProfile(String path, int captionLength, int regionCount);

    /** Gets of the report id answer these reports in turn, then the last one again. */
    public static native void serve(String path, int id, byte[][] reports);

    public static native void unplug(String path);

    /** Records listed from the pad and not yet freed. */
    public static native int recordCount(String path);

    public static native void pushInput(String path, byte[] report);

    /** How long a read waits for input before it returns without a report. */
    public static native void setReadWait(int millis);

    public static native void storeReport(String path, byte[] report);

    public static native byte[] lastSet(String path, int id);

    public static native int setCount(String path, int id);

    public static native void failNextGet(String path, int id);

    public static native void failNextSet(String path, int id);

    public static native void clearLog(String path);

    /** Waits until a read waits for input; false after the time-out. */
    public static native boolean awaitReader(int millis);

    /** Reports a hot-plug event from a native thread and waits for the callbacks. */
    public static native void fireHotplug(int type, String path);
}
