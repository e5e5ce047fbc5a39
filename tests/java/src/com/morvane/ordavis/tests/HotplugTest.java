package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import com.morvane.ordavis.DeviceManager;
import com.morvane.ordavis.DeviceNotificationListener;
import com.morvane.ordavis.testing.SimPads;
import java.util.concurrent.CompletableFuture;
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
