package com.morvane.ordavis;

/**
 * Output configuration of the pad.
 *
 * <p>{@code outputReport} is the pad's 32-bit wire value, sign-extended, on every platform; a
 * setter sends its low 32 bits. The constructor takes the compression as the pad's mode (bit 0
 * compressed, bit 1 high resolution) and sets the two flags from it.
 */
public class OutputConfiguration {
    /** output report (the wire value, sign-extended) */
    public long outputReport;

    /** output mode (byte) */
    public int outputMode;

    /** compressed output */
    public boolean compressionEnable;

    /** high-resolution compression */
    public boolean compressionHiRes;

    /** packets per second (16 bits) */
    public int packetsPerSecond;

    /** save as the pad's default */
    public boolean saveAsDefault;

    /** load the factory settings */
    public boolean loadFactorySettings;

    /**
     * Creates the configuration.
     *
     * @param outputReport the output report value
     * @param outputMode the output mode
     * @param compression the compression mode, 0 to 3 (bit 0 compressed, bit 1 high resolution)
     * @param packetsPerSecond packets per second
     * @param saveAsDefault save as the pad's default
     * @param loadFactorySettings load the factory settings
     */
    public OutputConfiguration(long outputReport, int outputMode, int compression,
            int packetsPerSecond, boolean saveAsDefault, boolean loadFactorySettings) {
        this.outputReport = outputReport;
        this.outputMode = outputMode;
        this.compressionEnable = (compression & 1) != 0;
        this.compressionHiRes = (compression & 2) != 0;
        this.packetsPerSecond = packetsPerSecond;
        this.saveAsDefault = saveAsDefault;
        this.loadFactorySettings = loadFactorySettings;
    }
}
