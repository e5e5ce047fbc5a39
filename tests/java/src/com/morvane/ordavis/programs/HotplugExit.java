package com.morvane.ordavis.programs;

import com.morvane.ordavis.DeviceManager;
import com.morvane.ordavis.DeviceNotificationListener;
import com.morvane.ordavis.testing.SimPads;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;

/**
 * Receives one hot-plug notification from a native thread, then returns from main without
 * stopping the library: the JVM must exit on its own.
 */
public final class HotplugExit {
    private HotplugExit() {
    }

    public static void main(String[] args) throws Exception {
        DeviceManager.init();
        SimPads.install();
        CompletableFuture<String> received = new CompletableFuture<>();
        DeviceManager.addDeviceNotificationListener(new DeviceNotificationListener() {
            @Override
            public void deviceAttached(String path) {
                received.complete(path);
            }
        });
        SimPads.fireHotplug(DeviceManager.DEVICE_ATTACHED, "sim:9");
        System.out.println("notified attached " + received.get(10, TimeUnit.SECONDS));
    }
}
