package com.morvane.ordavis;

/**
 * A device region that shows a text resource.
 */
public class RegionText extends Region {
    /** text resource */
    public int resourceNumber;

    /** font */
    public int fontNumber;

    /** horizontal justification */
    public int horizontalJustification;

    /** vertical justification */
    public int verticalJustification;

    /** reserved value */
    public int textReserved;

    /**
     * Creates the region: the common part, then the fields of this kind.
     */
    public RegionText(int number, boolean acceptTouch, boolean decode, boolean visible, boolean inUse, boolean hasFrame, boolean outputToHost, boolean reserved1, int reserved2, int x1, int x2, int y1, int y2, byte foregroundAlpha, byte foregroundRed, byte foregroundGreen, byte foregroundBlue, byte backgroundAlpha, byte backgroundRed, byte backgroundGreen, byte backgroundBlue, int resourceNumber, int fontNumber, int horizontalJustification, int verticalJustification, int textReserved) {
        super(number, acceptTouch, decode, visible, inUse, hasFrame, outputToHost, reserved1, reserved2, x1, x2, y1, y2, foregroundAlpha, foregroundRed, foregroundGreen, foregroundBlue, backgroundAlpha, backgroundRed, backgroundGreen, backgroundBlue);
        this.resourceNumber = resourceNumber;
        this.fontNumber = fontNumber;
        this.horizontalJustification = horizontalJustification;
        this.verticalJustification = verticalJustification;
        this.textReserved = textReserved;
    }
}
