package com.morvane.ordavis.input;

/**
 * The pen left a button without pressing it.
 */
public class ButtonUp extends ButtonEvent {
    /**
     * Creates the record with every field, in declaration order.
     */
    public ButtonUp(int x, int y, int region) {
        super(x, y, region);
    }
}
