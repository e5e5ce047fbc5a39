package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.morvane.ordavis.DeviceManager;
import com.morvane.ordavis.DeviceNotificationListener;
import com.morvane.ordavis.testing.SimPads;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/** Hot-plug events reported on a native thread reach the notification listeners. */
class HotplugTest extends SimTestBase {
    @Test
    void attachedAndDetachedReachTheListenersOnTheBindingsThread() throws Exception {
        CompletableFuture<String> attached = new CompletableFuture<>();
        CompletableFuture<String> detached = new CompletableFuture<>();
        DeviceNotificationListener listener = new DeviceNotificationListener() {
            @Override
            public void deviceAttached(String path) {
                attached.complete(path + " on " + Thread.currentThread().getName());
            }

            @Override
            public void deviceDetached(String path) {
                detached.complete(path);
            }
        };
        DeviceManager.addDeviceNotificationListener(listener);
        try {
            SimPads.fireHotplug(DeviceManager.DEVICE_ATTACHED, "sim:7");
            SimPads.fireHotplug(DeviceManager.DEVICE_DETACHED, "sim:8");
            assertEquals("sim:7 on morvane-device-notifications",
                    attached.get(10, TimeUnit.SECONDS));
            assertEquals("sim:8", detached.get(10, TimeUnit.SECONDS));
        } finally {
            DeviceManager.removeDeviceNotificationListener(listener);
        }
    }

    @Test
    void aNullListenerIsRefusedAndAFailingOneCostsTheOthersNothing() throws Exception {
        NullPointerException refused = assertThrows(NullPointerException.class,
                () -> DeviceManager.addDeviceNotificationListener(null));
        assertEquals("Device notification listener can't be null.", refused.getMessage());
        List<String> seen = new CopyOnWriteArrayList<>();
        CompletableFuture<Void> lastNotice = new CompletableFuture<>();
        DeviceNotificationListener failing = new DeviceNotificationListener() {
            @Override
            public void deviceAttached(String path) {
                seen.add("failing attached " + path);
                throw new IllegalStateException("from the listener");
            }

            @Override
            public void deviceDetached(String path) {
                seen.add("failing detached " + path);
                throw new IllegalStateException("from the listener");
            }
        };
        DeviceNotificationListener after = new DeviceNotificationListener() {
            @Override
            public void deviceAttached(String path) {
                seen.add("after attached " + path);
            }

            @Override
            public void deviceDetached(String path) {
                seen.add("after detached " + path);
                lastNotice.complete(null);
            }
        };
        // The notification thread has no handler of its own: the default one gets its errors.
        List<Throwable> reported = new CopyOnWriteArrayList<>();
        Thread.UncaughtExceptionHandler previous = Thread.getDefaultUncaughtExceptionHandler();
        Thread.setDefaultUncaughtExceptionHandler((thread, error) -> reported.add(error));
        DeviceManager.addDeviceNotificationListener(failing);
        DeviceManager.addDeviceNotificationListener(after);
        try {
            SimPads.fireHotplug(DeviceManager.DEVICE_ATTACHED, "sim:7");
            SimPads.fireHotplug(DeviceManager.DEVICE_DETACHED, "sim:8");
            lastNotice.get(10, TimeUnit.SECONDS);
        } finally {
            DeviceManager.removeDeviceNotificationListener(failing);
            DeviceManager.removeDeviceNotificationListener(after);
            Thread.setDefaultUncaughtExceptionHandler(previous);
        }
        assertEquals(List.of("failing attached sim:7", "after attached sim:7",
                "failing detached sim:8", "after detached sim:8"), seen);
        assertEquals(2, reported.size());
        for (Throwable error : reported) {
            assertEquals("from the listener", error.getMessage());
        }
    }

    @Test
    void aListenerMayStopTheLibrary() throws Exception {
        CompletableFuture<Integer> stopped = new CompletableFuture<>();
        DeviceNotificationListener listener = new DeviceNotificationListener() {
            @Override
            public void deviceAttached(String path) {
                DeviceManager.destroy();
                stopped.complete(DeviceManager.getAttachedDevices() == null ? -1 : 0);
            }
        };
        DeviceManager.addDeviceNotificationListener(listener);
        try {
            SimPads.fireHotplug(DeviceManager.DEVICE_ATTACHED, "sim:7");
            assertNotEquals(null, stopped.get(10, TimeUnit.SECONDS));
        } finally {
            DeviceManager.removeDeviceNotificationListener(listener);
        }
        DeviceManager.init();
        SimPads.install();
        assertEquals(PATH, listed(PATH).getPath());
    }
}
