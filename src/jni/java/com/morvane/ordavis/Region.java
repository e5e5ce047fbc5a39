package com.morvane.ordavis;

import java.awt.Color;

/**
 * A display region of the pad (legacy or device region). Values are sent with the width of
 * the pad's record member (bytes, 16-bit coordinates); colours are sent as their alpha, red,
 * green and blue components.
 */
public abstract class Region {
    /** region number or index */
    public int number;

    /** accepts touch */
    public boolean acceptTouch;

    /** decoded region */
    public boolean decode;

    /** visible (legacy regions) */
    public boolean visible;

    /** in use (legacy regions) */
    public boolean inUse;

    /** drawn with a frame */
    public boolean hasFrame;

    /** reports to the host (device regions) */
    public boolean outputToHost;

    /** reserved flag */
    public boolean reserved1;

    /** reserved value */
    public int reserved2;

    /** left edge */
    public int x1;

    /** right edge */
    public int x2;

    /** top edge */
    public int y1;

    /** bottom edge */
    public int y2;

    /** foreground colour */
    public Color colorForeground;

    /** background colour */
    public Color colorBackground;

    /**
     * Creates the common part of a region. Colour components arrive as bytes (a component of
     * 128 or more is negative) and are read as 0 to 255.
     */
    protected Region(int number, boolean acceptTouch, boolean decode, boolean visible,
            boolean inUse, boolean hasFrame, boolean outputToHost, boolean reserved1,
            int reserved2, int x1, int x2, int y1, int y2, byte foregroundAlpha,
            byte foregroundRed, byte foregroundGreen, byte foregroundBlue, byte backgroundAlpha,
            byte backgroundRed, byte backgroundGreen, byte backgroundBlue) {
        this.number = number;
        this.acceptTouch = acceptTouch;
        this.decode = decode;
        this.visible = visible;
        this.inUse = inUse;
        this.hasFrame = hasFrame;
        this.outputToHost = outputToHost;
        this.reserved1 = reserved1;
        this.reserved2 = reserved2;
        this.x1 = x1;
        this.x2 = x2;
        this.y1 = y1;
        this.y2 = y2;
        this.colorForeground = color(foregroundAlpha, foregroundRed, foregroundGreen,
                foregroundBlue);
        this.colorBackground = color(backgroundAlpha, backgroundRed, backgroundGreen,
                backgroundBlue);
    }

    private static Color color(byte alpha, byte red, byte green, byte blue) {
        return new Color(red & 0xff, green & 0xff, blue & 0xff, alpha & 0xff);
    }
}
