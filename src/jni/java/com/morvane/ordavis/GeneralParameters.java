package com.morvane.ordavis;

/**
 * General digitizer parameters. Ints are sent as bytes (low 8 bits), except samples (low 16 bits).
 */
public class GeneralParameters {
    /** coordinate output on */
    public boolean xyOutputEnabled;

    /** ADC output on */
    public boolean adcOutputEnabled;

    /** coordinate mapping on */
    public boolean mapCoordinates;

    /** channel lock on */
    public boolean channelLockEnable;

    /** locked channel */
    public int channelLockNumber;

    /** reserved byte */
    public int reserved;

    /** lower-left corner */
    public int cornerLowerLeft;

    /** upper-left corner */
    public int cornerUpperLeft;

    /** lower-right corner */
    public int cornerLowerRight;

    /** upper-right corner */
    public int cornerUpperRight;

    /** samples (16 bits) */
    public int samples;

    /** filter frequency */
    public int filterFrequency;

    /**
     * Creates the record with every field, in declaration order.
     */
    public GeneralParameters(boolean xyOutputEnabled, boolean adcOutputEnabled, boolean mapCoordinates, boolean channelLockEnable, int channelLockNumber, int reserved, int cornerLowerLeft, int cornerUpperLeft, int cornerLowerRight, int cornerUpperRight, int samples, int filterFrequency) {
        this.xyOutputEnabled = xyOutputEnabled;
        this.adcOutputEnabled = adcOutputEnabled;
        this.mapCoordinates = mapCoordinates;
        this.channelLockEnable = channelLockEnable;
        this.channelLockNumber = channelLockNumber;
        this.reserved = reserved;
        this.cornerLowerLeft = cornerLowerLeft;
        this.cornerUpperLeft = cornerUpperLeft;
        this.cornerLowerRight = cornerLowerRight;
        this.cornerUpperRight = cornerUpperRight;
        this.samples = samples;
        this.filterFrequency = filterFrequency;
    }
}
