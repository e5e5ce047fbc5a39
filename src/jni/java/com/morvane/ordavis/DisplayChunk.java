package com.morvane.ordavis;

/**
 * A rectangle of pixels for the pad's display. The raster holds at most 2039 bytes; coordinates and sizes are 16-bit values.
 */
public class DisplayChunk {
    /** left edge */
    public int x;

    /** top edge */
    public int y;

    /** width in pixels */
    public int width;

    /** height in pixels */
    public int height;

    /** bits per pixel */
    public byte bitsPerPixel;

    /** packed pixel bytes */
    public byte[] raster;

    /**
     * Creates the record with every field, in declaration order.
     */
    public DisplayChunk(int x, int y, int width, int height, byte bitsPerPixel, byte[] raster) {
        this.x = x;
        this.y = y;
        this.width = width;
        this.height = height;
        this.bitsPerPixel = bitsPerPixel;
        this.raster = raster;
    }
}
