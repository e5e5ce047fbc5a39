package com.morvane.ordavis.input;

/**
 * ADC scan values: the sampled minimum and maximum of each axis.
 */
public class ADCScanValues {
    /** pen or finger down */
    public boolean down;

    /** true for touch, false for pen */
    public boolean dataSource;

    /** x minimum */
    public int xMin;

    /** x maximum */
    public int xMax;

    /** y minimum */
    public int yMin;

    /** y maximum */
    public int yMax;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ADCScanValues(boolean down, boolean dataSource, int xMin, int xMax, int yMin, int yMax) {
        this.down = down;
        this.dataSource = dataSource;
        this.xMin = xMin;
        this.xMax = xMax;
        this.yMin = yMin;
        this.yMax = yMax;
    }
}
