package com.morvane.ordavis;

/**
 * The pad's display information, as read when the device was opened.
 */
public class Display {
    /** width in pixels */
    public int width;

    /** height in pixels */
    public int height;

    /** bits per pixel */
    public int colorDepth;

    /** text columns */
    public int textWidth;

    /** text rows */
    public int textHeight;

    /** number of legacy regions */
    public int regionCount;

    /** longest button caption in bytes */
    public int maxCaptionLength;

    /**
     * Creates the record with every field, in declaration order.
     */
    public Display(int width, int height, int colorDepth, int textWidth, int textHeight, int regionCount, int maxCaptionLength) {
        this.width = width;
        this.height = height;
        this.colorDepth = colorDepth;
        this.textWidth = textWidth;
        this.textHeight = textHeight;
        this.regionCount = regionCount;
        this.maxCaptionLength = maxCaptionLength;
    }
}
