package com.morvane.ordavis.input;

/**
 * A debug coordinate report.
 */
public class DebugCoordinate {
    /** pen or finger down */
    public boolean down;

    /** true for touch, false for pen */
    public boolean dataSource;

    /** offset */
    public int offset;

    /** x maximum */
    public int xMax;

    /** x minimum */
    public int xMin;

    /** y maximum */
    public int yMax;

    /** y minimum */
    public int yMin;

    /** corrected x */
    public int xErrcor;

    /** corrected y */
    public int yErrcor;

    /** mapped x */
    public int xMapped;

    /** mapped y */
    public int yMapped;

    /** region number */
    public int region;

    /**
     * Creates the record with every field, in declaration order.
     */
    public DebugCoordinate(boolean down, boolean dataSource, int offset, int xMax, int xMin, int yMax, int yMin, int xErrcor, int yErrcor, int xMapped, int yMapped, int region) {
        this.down = down;
        this.dataSource = dataSource;
        this.offset = offset;
        this.xMax = xMax;
        this.xMin = xMin;
        this.yMax = yMax;
        this.yMin = yMin;
        this.xErrcor = xErrcor;
        this.yErrcor = yErrcor;
        this.xMapped = xMapped;
        this.yMapped = yMapped;
        this.region = region;
    }
}
