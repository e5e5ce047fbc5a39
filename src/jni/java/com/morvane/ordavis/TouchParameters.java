package com.morvane.ordavis;

/**
 * Touch parameters. Slopes and offsets are signed 16-bit values.
 */
public class TouchParameters {
    /** ADC averaging (byte) */
    public int adcAverage;

    /** coordinate averaging (byte) */
    public int coordinateAverage;

    /** down slope */
    public short slopeDown;

    /** lift-off slope */
    public short slopeLiftoff;

    /** minimum slope (byte) */
    public int slopeMinimum;

    /** single-contact pressure (16 bits) */
    public int pressureSingle;

    /** multiple-contact pressure (16 bits) */
    public int pressureMultiple;

    /** gain (byte) */
    public int gain;

    /** error correction on */
    public boolean errorCorrectionEnabled;

    /** reserved byte */
    public int reserved;

    /** x scale (16 bits) */
    public int scaleX;

    /** x offset */
    public short offsetX;

    /** y scale (16 bits) */
    public int scaleY;

    /** y offset */
    public short offsetY;

    /**
     * Creates the record with every field, in declaration order.
     */
    public TouchParameters(int adcAverage, int coordinateAverage, short slopeDown, short slopeLiftoff, int slopeMinimum, int pressureSingle, int pressureMultiple, int gain, boolean errorCorrectionEnabled, int reserved, int scaleX, short offsetX, int scaleY, short offsetY) {
        this.adcAverage = adcAverage;
        this.coordinateAverage = coordinateAverage;
        this.slopeDown = slopeDown;
        this.slopeLiftoff = slopeLiftoff;
        this.slopeMinimum = slopeMinimum;
        this.pressureSingle = pressureSingle;
        this.pressureMultiple = pressureMultiple;
        this.gain = gain;
        this.errorCorrectionEnabled = errorCorrectionEnabled;
        this.reserved = reserved;
        this.scaleX = scaleX;
        this.offsetX = offsetX;
        this.scaleY = scaleY;
        this.offsetY = offsetY;
    }
}
