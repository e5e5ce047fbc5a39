package com.morvane.ordavis.input;

/**
 * Four ADC samples of one channel.
 */
public class ADCChannelValues {
    /** channel */
    public int channelNumber;

    /** first sample */
    public int sample1;

    /** second sample */
    public int sample2;

    /** third sample */
    public int sample3;

    /** fourth sample */
    public int sample4;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ADCChannelValues(int channelNumber, int sample1, int sample2, int sample3, int sample4) {
        this.channelNumber = channelNumber;
        this.sample1 = sample1;
        this.sample2 = sample2;
        this.sample3 = sample3;
        this.sample4 = sample4;
    }
}
