package com.morvane.ordavis;

/**
 * A container region, where ink is drawn.
 */
public class RegionContainer extends Region {
    /** ink on */
    public boolean inkEnabled;

    /** ink width */
    public int inkWidth;

    /** reserved value */
    public int containerReserved1;

    /** reserved value */
    public int containerReserved2;

    /**
     * Creates the region: the common part, then the fields of this kind.
     */
    public RegionContainer(int number, boolean acceptTouch, boolean decode, boolean visible, boolean inUse, boolean hasFrame, boolean outputToHost, boolean reserved1, int reserved2, int x1, int x2, int y1, int y2, byte foregroundAlpha, byte foregroundRed, byte foregroundGreen, byte foregroundBlue, byte backgroundAlpha, byte backgroundRed, byte backgroundGreen, byte backgroundBlue, boolean inkEnabled, int inkWidth, int containerReserved1, int containerReserved2) {
        super(number, acceptTouch, decode, visible, inUse, hasFrame, outputToHost, reserved1, reserved2, x1, x2, y1, y2, foregroundAlpha, foregroundRed, foregroundGreen, foregroundBlue, backgroundAlpha, backgroundRed, backgroundGreen, backgroundBlue);
        this.inkEnabled = inkEnabled;
        this.inkWidth = inkWidth;
        this.containerReserved1 = containerReserved1;
        this.containerReserved2 = containerReserved2;
    }
}
