package com.morvane.ordavis;

/**
 * Receives pads that come and go. Notifications are delivered one at a time on a daemon thread
 * of the bindings, never on the library's own thread, so a listener may call any method of
 * {@link DeviceManager}, {@link DeviceManager#destroy()} included.
 */
public interface DeviceNotificationListener {
    /**
     * A pad was attached.
     *
     * @param path the pad's device path
     */
    default void deviceAttached(String path) {
    }

    /**
     * A pad was detached.
     *
     * @param path the pad's device path
     */
    default void deviceDetached(String path) {
    }
}
