package com.morvane.ordavis.input;

/**
 * A button was pressed (pen down and up on it).
 */
public class ButtonPress extends ButtonEvent {
    /**
     * Creates the record with every field, in declaration order.
     */
    public ButtonPress(int x, int y, int region) {
        super(x, y, region);
    }
}
