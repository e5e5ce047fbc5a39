package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.DeviceManager;
import com.morvane.ordavis.input.MagneticCardSwipe;
import com.morvane.ordavis.testing.SimPads;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/** Open, read and close of a Device, and who frees its record. */
class LifecycleTest extends SimTestBase {
    private static final String NOT_OPEN = "Device doesn't appear to be open.";

    @Test
    void listingGivesTheRecordsFieldsAndFreesEveryRecord() {
        Device device = listed(PATH);
        assertEquals("Simulated Pad", device.getModel());
        assertEquals("Morvane Simulated", device.getManufacturer());
        assertEquals(0x1d5f, device.getVendorId());
        assertEquals(0x0101, device.getProductId());
        assertEquals("SIM", device.getDriverName());
        assertEquals(0, SimPads.recordCount(PATH));
    }

    @Test
    void aDeviceThatWasNeverOpened() {
        Device device = listed(PATH);
        assertFalse(device.isOpen());
        assertRaises(NOT_OPEN, device::isButtonDown);
        assertRaises(NOT_OPEN, device::close);
        assertRaises(NOT_OPEN, device::read);
        assertRaises(NOT_OPEN, device::getUuid);
        assertRaises(NOT_OPEN, device::clearLastError);
        assertRaises("Driver isn't set.", new Device(PATH, 1, 2, "m", "n")::getDriverName);
    }

    @Test
    void openCloseOpenUsesAFreshRecordEachTime() {
        Device device = listed(PATH);
        device.open();
        assertTrue(device.isOpen());
        assertFalse(device.isButtonDown());
        assertEquals(16, device.getUuid().length);
        device.clearLastError();
        assertEquals(1, SimPads.recordCount(PATH));
        device.close();
        assertFalse(device.isOpen());
        assertEquals(0, SimPads.recordCount(PATH));
        device.open();
        assertTrue(device.isOpen());
        device.close();
        assertEquals(0, SimPads.recordCount(PATH));
    }

    @Test
    void openingAnOpenDeviceIsRefusedWithoutListing() {
        Device device = opened();
        assertRaises("Device is already open.", device::open);
        assertEquals(1, SimPads.recordCount(PATH));
        assertTrue(device.isOpen());
        device.close();
    }

    @Test
    void anUnpluggedPathIsNotFoundAndEveryListedRecordIsFreed() {
        SimPads.attach("sim:1");
        Device device = listed(PATH);
        SimPads.unplug(PATH);
        assertRaises("Unable to find device.", device::open);
        assertFalse(device.isOpen());
        assertEquals(0, SimPads.recordCount(PATH));
        assertEquals(0, SimPads.recordCount("sim:1"));
    }

    @Test
    void aFailedReadRaisesTheLibrarysText() {
        Device device = opened();
        SimPads.unplug(PATH);
        assertRaises("Device has been unplugged.", device::read);
        device.close();
    }

    @Test
    void aReadWithoutInputReturnsQuietly() {
        Device device = opened();
        Recorder recorder = new Recorder();
        device.addInputListener(recorder);
        SimPads.setReadWait(0);
        device.read();
        assertTrue(recorder.events.isEmpty());
        device.close();
    }

    @Test
    void closeFromAnotherThreadWakesTheReaderAndTheReadFreesTheRecord() throws Exception {
        Device device = opened();
        SimPads.setReadWait(60000);
        CompletableFuture<Void> reader = CompletableFuture.runAsync(device::read);
        assertTrue(SimPads.awaitReader(10000));
        device.close();
        reader.get(10, TimeUnit.SECONDS);
        assertFalse(device.isOpen());
        assertEquals(0, SimPads.recordCount(PATH));
        device.open();
        assertTrue(device.isOpen());
        device.close();
    }

    @Test
    void closeFromAListenerEndsTheReadAndFreesTheRecord() {
        Device device = opened();
        Recorder recorder = new Recorder() {
            @Override
            public void rawInputReport(Device d, byte[] report) {
                super.rawInputReport(d, report);
                d.close();
            }
        };
        device.addInputListener(recorder);
        SimPads.pushInput(PATH, hex("01 01 10 00 20 00"));
        SimPads.pushInput(PATH, hex("01 01 11 00 20 00"));
        device.read();
        assertEquals(1, recorder.events.size());
        assertFalse(device.isOpen());
        assertEquals(0, SimPads.recordCount(PATH));
        assertRaises(NOT_OPEN, device::read);
    }

    @Test
    void aReadFromAListenerOfARead() {
        Device device = opened();
        java.util.List<String> seen = new java.util.ArrayList<>();
        device.addInputListener(new Recorder() {
            @Override
            public void rawInputReport(Device d, byte[] report) {
                try {
                    d.read();
                } catch (com.morvane.ordavis.MorvaneException e) {
                    seen.add(e.getMessage());
                }
            }
        });
        SimPads.pushInput(PATH, hex("01 01 10 00 20 00"));
        device.read();
        device.close();
        assertEquals(java.util.List.of("Device is already being read."), seen);
    }

    @Test
    void aFullCardSwipeKeepsEachTrackWithinItsMember() {
        byte[] report = new byte[231];
        report[0] = 12;
        report[1] = 2;
        java.util.Arrays.fill(report, 5, 84, (byte) 'A');
        java.util.Arrays.fill(report, 84, 124, (byte) 'B');
        java.util.Arrays.fill(report, 124, 231, (byte) 'C');
        Device device = opened();
        Recorder recorder = new Recorder();
        device.addInputListener(recorder);
        SimPads.pushInput(PATH, report);
        device.read();
        device.close();
        MagneticCardSwipe swipe = recorder.swipes.get(0);
        assertEquals("A".repeat(79), swipe.track1);
        assertEquals("B".repeat(40), swipe.track2);
        assertEquals("C".repeat(107), swipe.track3);
    }

    @Test
    void trackBytesThatAreNotUtf8AreReadAsLatin1() {
        byte[] report = new byte[231];
        report[0] = 12;
        report[5] = (byte) 0xe9;
        report[6] = 'x';
        Device device = opened();
        Recorder recorder = new Recorder();
        device.addInputListener(recorder);
        SimPads.pushInput(PATH, report);
        device.read();
        device.close();
        assertEquals("\u00e9x", recorder.swipes.get(0).track1);
    }

    @Test
    void shutDownClosesOpenDevicesAndTheirRecordsStayWithTheObjects() {
        Device device = opened();
        DeviceManager.destroy();
        DeviceManager.destroy();
        assertFalse(device.isOpen());
        assertEquals(1, SimPads.recordCount(PATH));
        DeviceManager.init();
        DeviceManager.init();
        SimPads.install();
        device.open();
        assertTrue(device.isOpen());
        device.close();
        assertEquals(0, SimPads.recordCount(PATH));
    }

    @Test
    void closingARecordTheLibraryClosedFreesItAndSaysSo() {
        Device device = opened();
        DeviceManager.destroy();
        assertRaises(NOT_OPEN, device::close);
        assertEquals(0, SimPads.recordCount(PATH));
        DeviceManager.init();
        SimPads.install();
    }

    @Test
    void theVersionNatives() {
        assertEquals(DeviceManager.getLibraryVersionMajor() + "."
                + DeviceManager.getLibraryVersionMinor() + "."
                + DeviceManager.getLibraryVersionRelease(), DeviceManager.getLibraryVersion());
        assertFalse(DeviceManager.getLibraryBuildDateString().isEmpty());
    }

    @Test
    void noPadGivesAnEmptyArray() {
        SimPads.detachAll();
        Device[] devices = DeviceManager.getAttachedDevices();
        assertEquals(0, devices.length);
    }
}
