package com.morvane.ordavis;

/**
 * Pen parameters. Thresholds, offset interval and interrupt rate are 16-bit values, the others bytes; higher bits are dropped when sent.
 */
public class PenParameters {
    /** proximity threshold */
    public int proximity;

    /** automatic pen threshold */
    public int autoPenThreshold;

    /** automatic touch threshold */
    public int autoTouchThreshold;

    /** ADC averaging */
    public int adcAverage;

    /** coordinate averaging */
    public int coordinateAverage;

    /** offset interval */
    public int offsetInterval;

    /** debounce before down */
    public int debouncePreDown;

    /** debounce after down */
    public int debouncePostDown;

    /** debounce before up */
    public int debouncePreUp;

    /** debounce after up */
    public int debouncePostUp;

    /** error correction on */
    public boolean errorCorrectionEnabled;

    /** reserved byte */
    public int reserved1;

    /** offset correction on */
    public boolean offsetCorrectionEnabled;

    /** reserved byte */
    public int reserved2;

    /** pen tip inverted */
    public boolean tipInverted;

    /** reserved byte */
    public int reserved3;

    /** interrupt rate */
    public int interruptRate;

    /**
     * Creates the record with every field, in declaration order.
     */
    public PenParameters(int proximity, int autoPenThreshold, int autoTouchThreshold, int adcAverage, int coordinateAverage, int offsetInterval, int debouncePreDown, int debouncePostDown, int debouncePreUp, int debouncePostUp, boolean errorCorrectionEnabled, int reserved1, boolean offsetCorrectionEnabled, int reserved2, boolean tipInverted, int reserved3, int interruptRate) {
        this.proximity = proximity;
        this.autoPenThreshold = autoPenThreshold;
        this.autoTouchThreshold = autoTouchThreshold;
        this.adcAverage = adcAverage;
        this.coordinateAverage = coordinateAverage;
        this.offsetInterval = offsetInterval;
        this.debouncePreDown = debouncePreDown;
        this.debouncePostDown = debouncePostDown;
        this.debouncePreUp = debouncePreUp;
        this.debouncePostUp = debouncePostUp;
        this.errorCorrectionEnabled = errorCorrectionEnabled;
        this.reserved1 = reserved1;
        this.offsetCorrectionEnabled = offsetCorrectionEnabled;
        this.reserved2 = reserved2;
        this.tipInverted = tipInverted;
        this.reserved3 = reserved3;
        this.interruptRate = interruptRate;
    }
}
