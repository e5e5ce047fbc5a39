package com.morvane.ordavis;

/**
 * Supported and current operating modes.
 */
public class OperatingModes {
    /** bit mask of supported modes */
    public int supportedModes;

    /** reserved byte */
    public int reserved;

    /** current acquisition mode */
    public int acquisitionMode;

    /** current touch mode */
    public int touchMode;

    /** current pen mode */
    public int penMode;

    /**
     * Creates the record with every field, in declaration order.
     */
    public OperatingModes(int supportedModes, int reserved, int acquisitionMode, int touchMode, int penMode) {
        this.supportedModes = supportedModes;
        this.reserved = reserved;
        this.acquisitionMode = acquisitionMode;
        this.touchMode = touchMode;
        this.penMode = penMode;
    }
}
