package com.morvane.ordavis;

/**
 * The pad's capabilities report.
 */
public class Capabilities {
    /** supportedReports */
    public int supportedReports;

    /** coordinateModes */
    public int coordinateModes;

    /** displayId */
    public int displayId;

    /** brightnessLevels */
    public int brightnessLevels;

    /** contrastLevels */
    public int contrastLevels;

    /** colorDepth */
    public int colorDepth;

    /** displayWidth */
    public int displayWidth;

    /** displayHeight */
    public int displayHeight;

    /** digitizerWidth */
    public int digitizerWidth;

    /** digitizerHeight */
    public int digitizerHeight;

    /** coordinateXMin */
    public int coordinateXMin;

    /** coordinateXMax */
    public int coordinateXMax;

    /** coordinateYMin */
    public int coordinateYMin;

    /** coordinateYMax */
    public int coordinateYMax;

    /** calibrationXMin */
    public int calibrationXMin;

    /** calibrationXMax */
    public int calibrationXMax;

    /** calibrationYMin */
    public int calibrationYMin;

    /** calibrationYMax */
    public int calibrationYMax;

    /** reserved4 */
    public int reserved4;

    /** reserved5 */
    public int reserved5;

    /** magReaderId */
    public int magReaderId;

    /** reserved6 */
    public int reserved6;

    /** reserved7 */
    public int reserved7;

    /** supportsScreensResources */
    public boolean supportsScreensResources;

    /** reserved9 */
    public int reserved9;

    /** reserved10 */
    public int reserved10;

    /** reserved11 */
    public int reserved11;

    /** reserved12 */
    public int reserved12;

    /** reserved13 */
    public int reserved13;

    /** reserved14 */
    public int reserved14;

    /**
     * Creates the record with every field, in declaration order.
     */
    public Capabilities(int supportedReports, int coordinateModes, int displayId, int brightnessLevels, int contrastLevels, int colorDepth, int displayWidth, int displayHeight, int digitizerWidth, int digitizerHeight, int coordinateXMin, int coordinateXMax, int coordinateYMin, int coordinateYMax, int calibrationXMin, int calibrationXMax, int calibrationYMin, int calibrationYMax, int reserved4, int reserved5, int magReaderId, int reserved6, int reserved7, boolean supportsScreensResources, int reserved9, int reserved10, int reserved11, int reserved12, int reserved13, int reserved14) {
        this.supportedReports = supportedReports;
        this.coordinateModes = coordinateModes;
        this.displayId = displayId;
        this.brightnessLevels = brightnessLevels;
        this.contrastLevels = contrastLevels;
        this.colorDepth = colorDepth;
        this.displayWidth = displayWidth;
        this.displayHeight = displayHeight;
        this.digitizerWidth = digitizerWidth;
        this.digitizerHeight = digitizerHeight;
        this.coordinateXMin = coordinateXMin;
        this.coordinateXMax = coordinateXMax;
        this.coordinateYMin = coordinateYMin;
        this.coordinateYMax = coordinateYMax;
        this.calibrationXMin = calibrationXMin;
        this.calibrationXMax = calibrationXMax;
        this.calibrationYMin = calibrationYMin;
        this.calibrationYMax = calibrationYMax;
        this.reserved4 = reserved4;
        this.reserved5 = reserved5;
        this.magReaderId = magReaderId;
        this.reserved6 = reserved6;
        this.reserved7 = reserved7;
        this.supportsScreensResources = supportsScreensResources;
        this.reserved9 = reserved9;
        this.reserved10 = reserved10;
        this.reserved11 = reserved11;
        this.reserved12 = reserved12;
        this.reserved13 = reserved13;
        this.reserved14 = reserved14;
    }
}
