package com.morvane.ordavis;

/**
 * Counts and sizes of the pad's screens, regions and resources. Note that the text height comes before the text width.
 */
public class ScreenRegionInfo {
    /** screens */
    public int screenCount;

    /** regions */
    public int regionCount;

    /** regions per screen */
    public int regionsPerScreen;

    /** resources */
    public int resourceCount;

    /** caption length */
    public int captionLength;

    /** text region length */
    public int textRegionLength;

    /** text height */
    public int textHeight;

    /** text width */
    public int textWidth;

    /** the sixteen reserved values */
    public int[] reserved;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ScreenRegionInfo(int screenCount, int regionCount, int regionsPerScreen, int resourceCount, int captionLength, int textRegionLength, int textHeight, int textWidth, int[] reserved) {
        this.screenCount = screenCount;
        this.regionCount = regionCount;
        this.regionsPerScreen = regionsPerScreen;
        this.resourceCount = resourceCount;
        this.captionLength = captionLength;
        this.textRegionLength = textRegionLength;
        this.textHeight = textHeight;
        this.textWidth = textWidth;
        this.reserved = reserved;
    }
}
