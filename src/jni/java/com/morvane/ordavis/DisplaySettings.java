package com.morvane.ordavis;

/**
 * Brightness, contrast and colour settings of the display. Values are sent as bytes (low 8 bits).
 */
public class DisplaySettings {
    /** brightness level */
    public int brightness;

    /** contrast level */
    public int contrast;

    /** red level */
    public int red;

    /** green level */
    public int green;

    /** blue level */
    public int blue;

    /** command byte of the report */
    public int setCommand;

    /**
     * Creates the record with every field, in declaration order.
     */
    public DisplaySettings(int brightness, int contrast, int red, int green, int blue, int setCommand) {
        this.brightness = brightness;
        this.contrast = contrast;
        this.red = red;
        this.green = green;
        this.blue = blue;
        this.setCommand = setCommand;
    }
}
