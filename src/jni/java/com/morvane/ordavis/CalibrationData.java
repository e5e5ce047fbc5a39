package com.morvane.ordavis;

/**
 * Calibration data of the pad. The first five scale values and the two calibrated sizes are
 * 16-bit values (low 16 bits sent); the eight multipliers and offsets are the pad's 32-bit values.
 */
public class CalibrationData {
    /** calibration type (byte) */
    public short calibrationType;

    /** calibrated */
    public boolean isCalibrated;

    /** rotation scale */
    public int rotationScale;

    /** local multiplier scale */
    public int localMultiplierScale;

    /** host multiplier scale */
    public int hostMultiplierScale;

    /** scaled sine of the rotation (signed) */
    public int rotationSINScaled;

    /** scaled cosine of the rotation (signed) */
    public int rotationCOSScaled;

    /** calibrated local width */
    public int localWidthCalibrated;

    /** calibrated local height */
    public int localHeightCalibrated;

    /** local x multiplier */
    public int localXMultiplierScaled;

    /** local x offset */
    public int localXOffset;

    /** local y multiplier */
    public int localYMultiplierScaled;

    /** local y offset */
    public int localYOffset;

    /** host x multiplier */
    public int hostXMultiplierScaled;

    /** host x offset */
    public int hostXOffset;

    /** host y multiplier */
    public int hostYMultiplierScaled;

    /** host y offset */
    public int hostYOffset;

    /**
     * Creates the record with every field, in declaration order.
     */
    public CalibrationData(short calibrationType, boolean isCalibrated, int rotationScale, int localMultiplierScale, int hostMultiplierScale, int rotationSINScaled, int rotationCOSScaled, int localWidthCalibrated, int localHeightCalibrated, int localXMultiplierScaled, int localXOffset, int localYMultiplierScaled, int localYOffset, int hostXMultiplierScaled, int hostXOffset, int hostYMultiplierScaled, int hostYOffset) {
        this.calibrationType = calibrationType;
        this.isCalibrated = isCalibrated;
        this.rotationScale = rotationScale;
        this.localMultiplierScale = localMultiplierScale;
        this.hostMultiplierScale = hostMultiplierScale;
        this.rotationSINScaled = rotationSINScaled;
        this.rotationCOSScaled = rotationCOSScaled;
        this.localWidthCalibrated = localWidthCalibrated;
        this.localHeightCalibrated = localHeightCalibrated;
        this.localXMultiplierScaled = localXMultiplierScaled;
        this.localXOffset = localXOffset;
        this.localYMultiplierScaled = localYMultiplierScaled;
        this.localYOffset = localYOffset;
        this.hostXMultiplierScaled = hostXMultiplierScaled;
        this.hostXOffset = hostXOffset;
        this.hostYMultiplierScaled = hostYMultiplierScaled;
        this.hostYOffset = hostYOffset;
    }
}
