package com.morvane.ordavis;

/**
 * The range of the pad's digitizer coordinates.
 */
public class CoordinateRange {
    /** smallest x */
    public int xMin;

    /** largest x */
    public int xMax;

    /** smallest y */
    public int yMin;

    /** largest y */
    public int yMax;

    /**
     * Creates the record with every field, in declaration order.
     */
    public CoordinateRange(int xMin, int xMax, int yMin, int yMax) {
        this.xMin = xMin;
        this.xMax = xMax;
        this.yMin = yMin;
        this.yMax = yMax;
    }
}
