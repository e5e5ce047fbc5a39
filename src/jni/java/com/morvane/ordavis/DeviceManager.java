package com.morvane.ordavis;

import java.util.List;
import java.util.Objects;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * Entry point of the bindings: starts and stops the library, lists the attached pads and
 * reports pads that come and go.
 *
 * <pre>{@code
 * DeviceManager.init();
 * try {
 *     for (Device device : DeviceManager.getAttachedDevices()) {
 *         System.out.println(device.getPath());
 *     }
 * } finally {
 *     DeviceManager.destroy();
 * }
 * }</pre>
 */
public final class DeviceManager {
    /** Notification type of an attached pad. */
    public static final int DEVICE_ATTACHED = 0;
    /** Notification type of a detached pad. */
    public static final int DEVICE_DETACHED = 1;

    private static final List<DeviceNotificationListener> LISTENERS =
            new CopyOnWriteArrayList<>();
    private static ExecutorService notifier;

    static {
        NativeLibrary.load();
        // A program that ends without destroy() still stops the library's threads cleanly.
        Runtime.getRuntime().addShutdownHook(
                new Thread(DeviceManager::destroy, "morvane-shutdown"));
    }

    private DeviceManager() {
    }

    /**
     * Starts the library and its hot-plug watching. A second call does nothing.
     */
    public static native void init();

    /**
     * Stops the library. Devices still open through {@link Device} objects are closed first;
     * each object still owns its record until its {@link Device#close()}. A second call, or a
     * call without {@link #init()}, does nothing.
     */
    public static native void destroy();

    /**
     * Lists the attached pads.
     *
     * @return one {@link Device} per pad, in listing order; empty when none is attached
     * @throws MorvaneException when the listing fails
     */
    public static native Device[] getAttachedDevices();

    /**
     * The library's version text.
     *
     * @return the version, for example "2.3.87"
     */
    public static native String getLibraryVersion();

    /**
     * The library's major version.
     *
     * @return the major version
     */
    public static native int getLibraryVersionMajor();

    /**
     * The library's minor version.
     *
     * @return the minor version
     */
    public static native int getLibraryVersionMinor();

    /**
     * The library's release number.
     *
     * @return the release number
     */
    public static native int getLibraryVersionRelease();

    /**
     * The library's build date.
     *
     * @return the build date text
     */
    public static native String getLibraryBuildDateString();

    /**
     * Adds a listener for pads that come and go. A listener that throws has its exception handed
     * to the notification thread's uncaught-exception handler; the other listeners still get the
     * notice.
     *
     * @param listener the listener
     * @throws NullPointerException "Device notification listener can't be null." when it is
     *     null; nothing is added
     */
    public static void addDeviceNotificationListener(DeviceNotificationListener listener) {
        // A null listener would fail every later notice, before the listeners after it.
        LISTENERS.add(Objects.requireNonNull(listener,
                "Device notification listener can't be null."));
    }

    /**
     * Removes a listener.
     *
     * @param listener the listener
     */
    public static void removeDeviceNotificationListener(DeviceNotificationListener listener) {
        LISTENERS.remove(listener);
    }

    // Called by the library's hot-plug thread; the listeners run on a daemon thread of ours.
    private static void pushDeviceNotification(int type, String path) {
        notifier().execute(() -> ListenerCalls.callEach(LISTENERS, listener -> {
            if (type == DEVICE_ATTACHED) {
                listener.deviceAttached(path);
            } else {
                listener.deviceDetached(path);
            }
        }));
    }

    private static synchronized ExecutorService notifier() {
        if (notifier == null) {
            notifier = Executors.newSingleThreadExecutor(task -> {
                Thread thread = new Thread(task, "morvane-device-notifications");
                thread.setDaemon(true);
                return thread;
            });
        }
        return notifier;
    }
}
