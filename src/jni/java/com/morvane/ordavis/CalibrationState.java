package com.morvane.ordavis;

/**
 * Whether calibration runs and which point it waits for.
 */
public class CalibrationState {
    /** calibration runs */
    public boolean calibrationMode;

    /** the point being calibrated */
    public int point;

    /**
     * Creates the record with every field, in declaration order.
     */
    public CalibrationState(boolean calibrationMode, int point) {
        this.calibrationMode = calibrationMode;
        this.point = point;
    }
}
