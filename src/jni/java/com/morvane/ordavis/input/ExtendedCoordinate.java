package com.morvane.ordavis.input;

/**
 * A coordinate report with the region it falls in.
 */
public class ExtendedCoordinate extends Coordinate {
    /** region number */
    public int region;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ExtendedCoordinate(boolean down, boolean dataSource, int x, int y, int region) {
        super(down, dataSource, x, y);
        this.region = region;
    }
}
