package com.morvane.ordavis;

/**
 * Configuration of the card reader output.
 */
public class PeripheralConfiguration {
    /** card output mode (byte) */
    public int magCardOutput;

    /** save as the pad's default */
    public boolean saveAsDefault;

    /** load the factory settings */
    public boolean loadFactorySettings;

    /**
     * Creates the record with every field, in declaration order.
     */
    public PeripheralConfiguration(int magCardOutput, boolean saveAsDefault, boolean loadFactorySettings) {
        this.magCardOutput = magCardOutput;
        this.saveAsDefault = saveAsDefault;
        this.loadFactorySettings = loadFactorySettings;
    }
}
