package com.morvane.ordavis.input;

/**
 * A button event synthesised from the pen on a button region.
 */
public abstract class ButtonEvent {
    /** x coordinate */
    public int x;

    /** y coordinate */
    public int y;

    /** region number of the button */
    public int region;

    /**
     * Creates the record with every field, in declaration order.
     */
    protected ButtonEvent(int x, int y, int region) {
        this.x = x;
        this.y = y;
        this.region = region;
    }
}
