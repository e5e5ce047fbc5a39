package com.morvane.ordavis;

/**
 * A button region. The caption is sent as UTF-8 and may not exceed the pad's caption length (at most 99 bytes).
 */
public class RegionButton extends Region {
    /** parent region (-1 for device regions) */
    public int buttonParent;

    /** enabled */
    public boolean enable;

    /** highlighted when selected */
    public boolean highlightOnSelect;

    /** cleared when selected */
    public boolean clearOnSelect;

    /** confirmed when selected */
    public boolean confirmOnSelect;

    /** drawn from resources */
    public boolean useResource;

    /** reserved value */
    public int buttonReserved;

    /** caption text */
    public String caption;

    /** resource shown normally */
    public int resourceNumberNormal;

    /** resource shown when selected */
    public int resourceNumberSelected;

    /**
     * Creates the region: the common part, then the fields of this kind.
     */
    public RegionButton(int number, boolean acceptTouch, boolean decode, boolean visible, boolean inUse, boolean hasFrame, boolean outputToHost, boolean reserved1, int reserved2, int x1, int x2, int y1, int y2, byte foregroundAlpha, byte foregroundRed, byte foregroundGreen, byte foregroundBlue, byte backgroundAlpha, byte backgroundRed, byte backgroundGreen, byte backgroundBlue, int buttonParent, boolean enable, boolean highlightOnSelect, boolean clearOnSelect, boolean confirmOnSelect, boolean useResource, int buttonReserved, String caption, int resourceNumberNormal, int resourceNumberSelected) {
        super(number, acceptTouch, decode, visible, inUse, hasFrame, outputToHost, reserved1, reserved2, x1, x2, y1, y2, foregroundAlpha, foregroundRed, foregroundGreen, foregroundBlue, backgroundAlpha, backgroundRed, backgroundGreen, backgroundBlue);
        this.buttonParent = buttonParent;
        this.enable = enable;
        this.highlightOnSelect = highlightOnSelect;
        this.clearOnSelect = clearOnSelect;
        this.confirmOnSelect = confirmOnSelect;
        this.useResource = useResource;
        this.buttonReserved = buttonReserved;
        this.caption = caption;
        this.resourceNumberNormal = resourceNumberNormal;
        this.resourceNumberSelected = resourceNumberSelected;
    }
}
