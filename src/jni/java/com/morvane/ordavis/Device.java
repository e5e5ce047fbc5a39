package com.morvane.ordavis;

import com.morvane.ordavis.input.ADCChannelValues;
import com.morvane.ordavis.input.ADCScanValues;
import com.morvane.ordavis.input.ButtonEvent;
import com.morvane.ordavis.input.Coordinate;
import com.morvane.ordavis.input.DebugCoordinate;
import com.morvane.ordavis.input.MagneticCardSwipe;
import java.util.List;
import java.util.Objects;
import java.util.concurrent.CopyOnWriteArrayList;

/**
 * One signature pad. {@link DeviceManager#getAttachedDevices()} lists them; {@link #open()}
 * opens the pad with this object's path, {@link #read()} delivers its input to the
 * {@link InputListener}s and {@link #close()} closes it. A closed device can be opened again.
 *
 * <p>Every operation but {@link #open()}, {@link #isOpen()} and {@link #getDriverName()} needs
 * an open device and raises {@link MorvaneException} with "Device doesn't appear to be open."
 * otherwise; a failed library call raises it with the library's text. One thread reads a
 * device at a time; {@link #close()} may be called from another thread or from a listener
 * during a read, which then ends.
 *
 * <p>Values written to the pad are cut to the width of the pad's field (a byte keeps the low
 * 8 bits, a 16-bit field the low 16 bits); values read from the pad arrive zero-extended.
 */
public class Device {
    static {
        NativeLibrary.load();
    }

    private final String path;
    private final String model;
    private final String manufacturer;
    private final int vendorId;
    private final int productId;
    private volatile long ptr;
    private volatile long driverPtr;
    private volatile long driverDefinedPtr;
    private final List<InputListener> listeners = new CopyOnWriteArrayList<>();

    /**
     * Creates a device for the pad with the given path; {@link #open()} finds the pad by it.
     *
     * @param path device path
     * @param productId USB product id
     * @param vendorId USB vendor id
     * @param model model name
     * @param manufacturer manufacturer name
     */
    public Device(String path, int productId, int vendorId, String model, String manufacturer) {
        this.path = path;
        this.productId = productId;
        this.vendorId = vendorId;
        this.model = model;
        this.manufacturer = manufacturer;
    }

    /** @return the device path */
    public String getPath() {
        return path;
    }

    /** @return the model name */
    public String getModel() {
        return model;
    }

    /** @return the manufacturer name */
    public String getManufacturer() {
        return manufacturer;
    }

    /** @return the USB vendor id */
    public int getVendorId() {
        return vendorId;
    }

    /** @return the USB product id */
    public int getProductId() {
        return productId;
    }

    /**
     * Adds a listener for this device's input.
     *
     * @param listener the listener
     * @throws NullPointerException "Input listener can't be null." when it is null; nothing is
     *     added
     */
    public void addInputListener(InputListener listener) {
        // A null listener would fail every later delivery, before the listeners after it.
        listeners.add(Objects.requireNonNull(listener, "Input listener can't be null."));
    }

    /**
     * Removes a listener.
     *
     * @param listener the listener
     */
    public void removeInputListener(InputListener listener) {
        listeners.remove(listener);
    }

    @Override
    public String toString() {
        return "Device[" + path + ", " + manufacturer + " " + model + "]";
    }

    // Handles, written by the natives only.
    private void setPtr(long ptr) {
        this.ptr = ptr;
    }

    private void setDriverPtr(long driverPtr) {
        this.driverPtr = driverPtr;
    }

    private void setDriverDefinedPtr(long driverDefinedPtr) {
        this.driverDefinedPtr = driverDefinedPtr;
    }

    // Input, pushed by the natives during read(). A listener that throws has its exception
    // handed to the reading thread's uncaught-exception handler; the others still get theirs.
    private void pushRawInputReport(byte[] report) {
        ListenerCalls.callEach(listeners, listener -> listener.rawInputReport(this, report));
    }

    private void pushCoordinateEvent(Coordinate coordinate) {
        ListenerCalls.callEach(listeners, listener -> listener.coordinate(this, coordinate));
    }

    private void pushButtonEvent(ButtonEvent event) {
        ListenerCalls.callEach(listeners, listener -> listener.buttonEvent(this, event));
    }

    private void pushADCScanValuesEvent(ADCScanValues values) {
        ListenerCalls.callEach(listeners, listener -> listener.adcScanValues(this, values));
    }

    private void pushADCChannelValuesEvent(ADCChannelValues values) {
        ListenerCalls.callEach(listeners, listener -> listener.adcChannelValues(this, values));
    }

    private void pushMagneticCardSwipeEvent(MagneticCardSwipe swipe) {
        ListenerCalls.callEach(listeners, listener -> listener.magneticCardSwipe(this, swipe));
    }

    private void pushDebugCoordinateEvent(DebugCoordinate coordinate) {
        ListenerCalls.callEach(listeners, listener -> listener.debugCoordinate(this, coordinate));
    }

    // ---- Life cycle ----

    /**
     * Opens the pad whose path is this device's path, from a fresh listing.
     *
     * @throws MorvaneException "Device is already open." when it is; "Unable to find device."
     *     when no pad has the path; the library's text when opening fails
     */
    public synchronized native void open();

    /**
     * Closes the device and frees its record. During a read on another thread (or from a
     * listener) the read wakes and ends. A device the library closed by itself (for example
     * after a read error) is freed as well, with "Device doesn't appear to be open.".
     */
    public native void close();

    /**
     * Reads the pad once, waiting up to the driver's poll time (one second for a local pad),
     * and delivers what arrives to the listeners on this thread before returning. One thread
     * reads a device at a time. A read error closes the device.
     */
    public synchronized native void read();

    /** @return whether the device is open; never raises */
    public native boolean isOpen();

    /** @return whether the pen is down on a button region */
    public native boolean isButtonDown();

    /** @return the pad's 16-byte identifier, read anew from the pad */
    public native byte[] getUuid();

    /** Clears the pad's last error. */
    public native void clearLastError();

    /**
     * The name of the driver that listed this device ("REAL" for a local pad). Needs no open
     * device.
     *
     * @return the driver's name
     * @throws MorvaneException "Driver isn't set." for a device that was not listed
     */
    public native String getDriverName();

    // ---- Feature reports ----

    /** @return the display information read when the device was opened */
    public native Display getDisplayInfo();

    /** @return the capabilities report */
    public native Capabilities getCapabilities();

    /** @return the kernel and firmware versions */
    public native Version getVersionInfo();

    /** @return the display settings */
    public native DisplaySettings getDisplaySettings();

    /** @return the 2048-byte error-correction table */
    public native byte[] getErrorCorrectionTable();

    /** @return the coordinate range */
    public native CoordinateRange getCoordinateRange();

    /**
     * The serial number (at most 31 bytes). Bytes that are not UTF-8 are read as ISO-8859-1.
     *
     * @return the serial number
     */
    public native String getSerialNumber();

    /** @return the power state */
    public native int getPowerState();

    /** @return the operating modes */
    public native OperatingModes getOperatingModes();

    /** @return the general parameters */
    public native GeneralParameters getGeneralParameters();

    /** @return the frequency and amplitudes */
    public native FrequencyAmplitude getFrequencyAmplitude();

    /** @return the 8 bytes of the ASIC register report */
    public native byte[] getAsicRegister();

    /** @return the pen parameters */
    public native PenParameters getPenParameters();

    /**
     * The output configuration; {@code outputReport} is the pad's 32-bit value sign-extended.
     *
     * @return the output configuration
     */
    public native OutputConfiguration getOutputConfiguration();

    /**
     * Sets the output configuration: the low 32 bits of {@code outputReport}, the output mode
     * as a byte, the compression mode from the two flags, the packet rate as 16 bits.
     *
     * @param output_configuration_data the configuration
     */
    public native void setOutputConfiguration(OutputConfiguration output_configuration_data);

    /** @return the peripheral configuration */
    public native PeripheralConfiguration getPeripheralConfiguration();

    /**
     * Sets the peripheral configuration; the reserved bytes are sent as 0.
     *
     * @param peripheral_configuration_data the configuration
     */
    public native void setPeripheralConfiguration(
            PeripheralConfiguration peripheral_configuration_data);

    /**
     * The calibration data. The eight multipliers and offsets are the pad's 32-bit values.
     *
     * @return the calibration data
     */
    public native CalibrationData getCalibrationData();

    /**
     * Sets the calibration data: the type as a byte, the scales and calibrated sizes as
     * 16-bit values, the multipliers and offsets as 32-bit values.
     *
     * @param calibrationData the calibration data
     */
    public native void setCalibrationData(CalibrationData calibrationData);

    /**
     * The status report. The error text is null when the pad has none; it holds at most 64
     * bytes, read as UTF-8 or, when not valid UTF-8, as ISO-8859-1.
     *
     * @return the status
     */
    public native DeviceStatus getDeviceStatus();

    /** @return the touch parameters */
    public native TouchParameters getTouchParameters();

    /** @return the calibration state */
    public native CalibrationState getCalibrationState();

    /** @return the largest number of touch contacts */
    public native int getContactCountMaximum();

    /** @return the device configuration */
    public native Configuration getConfiguration();

    /**
     * Sets the run mode.
     *
     * @param runMode the run mode
     */
    public native void setRunMode(int runMode);

    /**
     * Writes the serial number, sent as UTF-8; the pad keeps at most 31 bytes.
     *
     * @param serialNumber the serial number
     */
    public native void setSerialNumber(String serialNumber);

    /** Clears the display. */
    public native void clearScreen();

    /**
     * Sets the display settings; each value is sent as a byte (300 becomes 44).
     *
     * @param displaySettings the settings
     */
    public native void setDisplaySettings(DisplaySettings displaySettings);

    /**
     * Sets the power state.
     *
     * @param powerState the power state
     */
    public native void setPowerState(int powerState);

    /**
     * Writes the error-correction table.
     *
     * @param ect exactly 2048 bytes
     */
    public native void setErrorCorrectionTable(byte[] ect);

    /**
     * Sets the start-up acquisition mode.
     *
     * @param startMode the mode
     */
    public native void setStartupMode(int startMode);

    /**
     * Resets the digitizer ASIC.
     *
     * @param hardReset a hard reset
     */
    public native void asicReset(boolean hardReset);

    /**
     * Writes one ASIC register.
     *
     * @param reg the register
     * @param value the value
     */
    public native void setAsicRegister(byte reg, byte value);

    /** Cancels a calibration. */
    public native void cancelCalibration();

    /** Starts a calibration. */
    public native void calibrate();

    /**
     * Sets the device configuration; both values are sent as bytes.
     *
     * @param config the configuration
     */
    public native void setDeviceConfiguration(Configuration config);

    /**
     * Sets the frequency and amplitudes; each value is sent as a byte.
     *
     * @param freq the settings
     */
    public native void setFrequencyAmplitude(FrequencyAmplitude freq);

    /**
     * Sends one firmware page: at most 128 data bytes, the rest of the page is 0.
     *
     * @param page the page
     */
    public native void setFirmwarePage(FirmwarePage page);

    /** Ends a firmware download. */
    public native void setFirmwareComplete();

    /**
     * Sets the general parameters.
     *
     * @param params the parameters
     */
    public native void setGeneralParameters(GeneralParameters params);

    /**
     * Sets the pen parameters.
     *
     * @param params the parameters
     */
    public native void setPenParameters(PenParameters params);

    /**
     * Sets the touch parameters.
     *
     * @param params the parameters
     */
    public native void setTouchParameters(TouchParameters params);

    // ---- Regions ----

    /** @return the current device-region index */
    public native int getRegionIndex();

    /**
     * Sets the device-region index (sent as a byte: 256 selects 0).
     *
     * @param index the index
     */
    public native void setRegionIndex(int index);

    /**
     * Deletes a legacy region.
     *
     * @param region the region number (byte)
     */
    public native void deleteRegion(int region);

    /**
     * Deletes a device region.
     *
     * @param region the region index (byte)
     */
    public native void deleteDeviceRegion(int region);

    /**
     * Shows a region as the display's primary content.
     *
     * @param regionId the region (byte)
     */
    public native void setPrimaryRegion(int regionId);

    /**
     * Saves or discards the region changes.
     *
     * @param commit true saves, false discards
     */
    public native void saveRegions(boolean commit);

    /**
     * Switches the pad to the ordavis preset.
     *
     * @param commit_changes save the change on the pad
     */
    public native void setOrdavisMode(boolean commit_changes);

    /**
     * Switches the pad to the brisquel preset.
     *
     * @param commit_changes save the change on the pad
     */
    public native void setBrisquelMode(boolean commit_changes);

    /** Restores the pad's default regions. */
    public native void restoreDefaultRegions();

    /**
     * The legacy regions. A legacy region has no output-to-host flag: it reads as true.
     *
     * @return one region per entry of the pad's table
     */
    public native Region[] getRegions();

    /** @return the pad's default legacy regions */
    public native Region[] getDefaultRegions();

    /**
     * The device regions, as many as the pad returns. Device regions have no visible and
     * in-use flags (both read as true) and no parent (-1).
     *
     * @return the device regions
     */
    public native Region[] getDeviceRegions();

    /**
     * The device region at the current region index ({@link #setRegionIndex(int)} chooses
     * it).
     *
     * @return the device region
     * @throws MorvaneException with the library's text when the pad's region could not be
     *     read (the library then returns a record with report id 0); no region is made from
     *     such a record, so a failed read never passes for an empty container
     */
    public native Region getDeviceRegion();

    /**
     * Writes a legacy region. A container's {@code inkWidth}, {@code containerReserved1} and
     * {@code containerReserved2} go to the record's three reserved fields and come back in the
     * same fields. Graphic and text regions have no legacy form and are sent as a null region.
     *
     * @param region the region
     */
    public native void setRegion(Region region);

    /**
     * Writes a device region.
     *
     * @param region the region
     */
    public native void setDeviceRegion(Region region);

    /**
     * Updates a legacy region's visibility, foreground colour and function.
     *
     * @param region the region
     */
    public native void updateRegion(Region region);

    // ---- Drawing, raw reports, maintenance ----

    /**
     * Writes a chunk of pixels to the display.
     *
     * @param chunk the chunk; its raster holds at most 2039 bytes
     */
    public native void writeDisplayChunk(DisplayChunk chunk);

    /**
     * Draws text with the pad's font.
     *
     * @param text the text
     * @param x left edge
     * @param y top edge
     * @param align 0 left, 1 right, 2 centre
     * @param invert inverted colours
     */
    public native void drawText(String text, int x, int y, int align, boolean invert);

    /**
     * @param text the text
     * @return its width in pixels in the pad's font
     */
    public native int getTextWidth(String text);

    /**
     * @param text the text
     * @return its height in pixels in the pad's font
     */
    public native int getTextHeight(String text);

    /**
     * Reads pixels back from the display: four bytes per pixel, alpha, red, green, blue.
     *
     * @param x first pixel's x
     * @param y first pixel's y
     * @param pixels 1 to 256
     * @return pixels times 4 bytes
     */
    public native byte[] getDisplayBuffer(int x, int y, int pixels);

    /**
     * Sends a raw feature report straight to the driver; byte 0 is the report id.
     *
     * @param buffer at least 2 bytes
     */
    public native void setFeatureReport(byte[] buffer);

    /**
     * Reads a raw feature report into the buffer; byte 0 is the report id. On failure the
     * buffer keeps what it held.
     *
     * @param buffer at least 2 bytes
     */
    public native void getFeatureReport(byte[] buffer);

    /**
     * Sends a raw output report straight to the driver; byte 0 is the report id.
     *
     * @param buffer at least 2 bytes
     */
    public native void setOutputReport(byte[] buffer);

    /**
     * Simulates pen input on the pad.
     *
     * @param type coordinate type (byte)
     * @param x x (16 bits)
     * @param y y (16 bits)
     * @param penDown pen down
     */
    public native void simulatePenInput(int type, int x, int y, boolean penDown);

    /** Starts second-generation tuning. */
    public native void GENIITune();

    /** Aborts second-generation tuning. */
    public native void GENIIAbortTune();

    /** @return the tuning status */
    public native TuningStatus getGENIITuningStatus();

    /** @return the hardware configuration */
    public native int getGENIIConfiguration();

    /**
     * Sets the USB product id.
     *
     * @param pid the product id (16 bits)
     */
    public native void setGENIIPID(int pid);

    /**
     * Writes the hardware GUID.
     *
     * @param guid exactly 16 bytes
     */
    public native void setGENIIGuid(byte[] guid);

    /** @return the 16-byte hardware GUID */
    public native byte[] getGENIIGuid();

    // ---- Resources and screens ----

    /** @return the current resource index */
    public native int getResourceIndex();

    /**
     * Sets the resource index (byte).
     *
     * @param index the index
     */
    public native void setResourceIndex(int index);

    /**
     * Deletes a resource.
     *
     * @param index the resource (byte)
     */
    public native void deleteResource(int index);

    /** @return the current screen index */
    public native int getScreenIndex();

    /**
     * Sets the screen index (byte).
     *
     * @param index the index
     */
    public native void setScreenIndex(int index);

    /** @return the screen shown */
    public native int getActiveScreen();

    /**
     * Shows a screen.
     *
     * @param index the screen (byte)
     */
    public native void setActiveScreen(int index);

    /**
     * Deletes a screen.
     *
     * @param index the screen (byte)
     */
    public native void deleteScreen(int index);

    /**
     * Commits the screen and region changes.
     *
     * @param commit 0 discards, 1 saves, 90 restores the factory defaults
     */
    public native void saveScreensRegions(int commit);

    /** @return number, type and size of the resource at the current index */
    public native ResourceInfo getResourceInfo();

    /** @return the room for resources */
    public native ResourceAvailability getResourceAvailability();

    /**
     * Reads the resource at the current index: a {@link ResourceText}, a
     * {@link ResourceGraphic} or, for another type, a {@link ResourceInvalid}.
     *
     * @return the resource
     */
    public native Resource getResource();

    /**
     * Writes a resource in blocks of 1024 bytes. A text goes as UTF-8 with a terminating zero;
     * an empty graphic or a {@link ResourceInvalid} sends nothing.
     *
     * @param resource the resource
     */
    public native void setResourceImpl(Resource resource);

    /** @return the screen at the current screen index */
    public native Screen getScreen();

    /**
     * Writes a screen; its lists hold at most 30 entries.
     *
     * @param screen the screen
     */
    public native void setScreen(Screen screen);

    /**
     * Changes a stored screen.
     *
     * @param screenModify the change
     */
    public native void modifyScreen(ScreenModify screenModify);

    /** @return the screen and region counts and sizes */
    public native ScreenRegionInfo getScreenRegionInfo();
}
