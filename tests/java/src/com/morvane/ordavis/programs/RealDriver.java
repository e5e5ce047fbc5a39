package com.morvane.ordavis.programs;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.DeviceManager;
import com.morvane.ordavis.MorvaneException;

/** Lists, opens, reads and closes a pad through the library's own Linux driver. */
public final class RealDriver {
    private RealDriver() {
    }

    public static void main(String[] args) {
        DeviceManager.init();
        try {
            Device[] devices = DeviceManager.getAttachedDevices();
            if (devices.length == 0) {
                throw new IllegalStateException("no pad listed");
            }
            Device device = devices[0];
            StringBuilder seen = new StringBuilder();
            seen.append(device.getDriverName()).append(' ').append(device.getPath());
            device.open();
            seen.append(", uuid of ").append(device.getUuid().length).append(" bytes");
            device.read();
            try {
                device.open();
            } catch (MorvaneException expected) {
                seen.append(", second open: ").append(expected.getMessage());
            }
            device.close();
            seen.append(", open after close: ").append(device.isOpen());
            System.out.println(seen);
        } finally {
            DeviceManager.destroy();
        }
    }
}
