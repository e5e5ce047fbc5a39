package com.morvane.ordavis.input;

/**
 * The pen went down on a button.
 */
public class ButtonDown extends ButtonEvent {
    /**
     * Creates the record with every field, in declaration order.
     */
    public ButtonDown(int x, int y, int region) {
        super(x, y, region);
    }
}
