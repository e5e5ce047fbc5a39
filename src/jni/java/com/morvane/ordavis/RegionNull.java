package com.morvane.ordavis;

/**
 * A region of no known kind: only its common part.
 */
public class RegionNull extends Region {
    /**
     * Creates the region: the common part, then the fields of this kind.
     */
    public RegionNull(int number, boolean acceptTouch, boolean decode, boolean visible, boolean inUse, boolean hasFrame, boolean outputToHost, boolean reserved1, int reserved2, int x1, int x2, int y1, int y2, byte foregroundAlpha, byte foregroundRed, byte foregroundGreen, byte foregroundBlue, byte backgroundAlpha, byte backgroundRed, byte backgroundGreen, byte backgroundBlue) {
        super(number, acceptTouch, decode, visible, inUse, hasFrame, outputToHost, reserved1, reserved2, x1, x2, y1, y2, foregroundAlpha, foregroundRed, foregroundGreen, foregroundBlue, backgroundAlpha, backgroundRed, backgroundGreen, backgroundBlue);
    }
}
