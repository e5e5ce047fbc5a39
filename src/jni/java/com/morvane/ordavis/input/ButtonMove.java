package com.morvane.ordavis.input;

/**
 * The pen moved on a button.
 */
public class ButtonMove extends ButtonEvent {
    /**
     * Creates the record with every field, in declaration order.
     */
    public ButtonMove(int x, int y, int region) {
        super(x, y, region);
    }
}
