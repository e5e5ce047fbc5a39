package com.morvane.ordavis.input;

/**
 * A pen or touch coordinate report.
 */
public class Coordinate {
    /** pen or finger down */
    public boolean down;

    /** true for touch, false for pen */
    public boolean dataSource;

    /** x coordinate */
    public int x;

    /** y coordinate */
    public int y;

    /**
     * Creates the record with every field, in declaration order.
     */
    public Coordinate(boolean down, boolean dataSource, int x, int y) {
        this.down = down;
        this.dataSource = dataSource;
        this.x = x;
        this.y = y;
    }
}
