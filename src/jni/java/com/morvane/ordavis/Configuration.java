package com.morvane.ordavis;

/**
 * The pad's device mode and device id. Values are sent as bytes (low 8 bits).
 */
public class Configuration {
    /** device mode */
    public int deviceMode;

    /** device id */
    public int deviceId;

    /**
     * Creates the record with every field, in declaration order.
     */
    public Configuration(int deviceMode, int deviceId) {
        this.deviceMode = deviceMode;
        this.deviceId = deviceId;
    }
}
