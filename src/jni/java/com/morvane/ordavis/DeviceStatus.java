package com.morvane.ordavis;

/**
 * The pad's status report: state flags, command interlocks and the last error.
 */
public class DeviceStatus {
    /** the pad is starting */
    public boolean isInitializing;

    /** the pad is idle */
    public boolean isIdle;

    /** calibration runs */
    public boolean isCalibrating;

    /** the pad needs calibration */
    public boolean calibrationRequired;

    /** all output commands locked */
    public boolean allOutputCommandsLocked;

    /** operating-mode commands locked */
    public boolean operatingModeCommandsLocked;

    /** region commands locked */
    public boolean regionCommandsLocked;

    /** screen commands locked */
    public boolean screenCommandsLocked;

    /** display commands locked */
    public boolean displayCommandsLocked;

    /** calibration commands locked */
    public boolean calibrationCommandsLocked;

    /** reserved byte */
    public int reserved1;

    /** reserved byte */
    public int reserved2;

    /** last error code */
    public int lastError;

    /** error text, or null when the pad has none */
    public String errorInfo;

    /**
     * Creates the record with every field, in declaration order.
     */
    public DeviceStatus(boolean isInitializing, boolean isIdle, boolean isCalibrating, boolean calibrationRequired, boolean allOutputCommandsLocked, boolean operatingModeCommandsLocked, boolean regionCommandsLocked, boolean screenCommandsLocked, boolean displayCommandsLocked, boolean calibrationCommandsLocked, int reserved1, int reserved2, int lastError, String errorInfo) {
        this.isInitializing = isInitializing;
        this.isIdle = isIdle;
        this.isCalibrating = isCalibrating;
        this.calibrationRequired = calibrationRequired;
        this.allOutputCommandsLocked = allOutputCommandsLocked;
        this.operatingModeCommandsLocked = operatingModeCommandsLocked;
        this.regionCommandsLocked = regionCommandsLocked;
        this.screenCommandsLocked = screenCommandsLocked;
        this.displayCommandsLocked = displayCommandsLocked;
        this.calibrationCommandsLocked = calibrationCommandsLocked;
        this.reserved1 = reserved1;
        this.reserved2 = reserved2;
        this.lastError = lastError;
        this.errorInfo = errorInfo;
    }
}
