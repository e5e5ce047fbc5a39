package com.morvane.ordavis;

/**
 * Digitizer frequency and pen and touch amplitudes. Values are sent as bytes (low 8 bits).
 */
public class FrequencyAmplitude {
    /** frequency setting */
    public int frequency;

    /** pen amplitude */
    public int penAmplitude;

    /** touch amplitude */
    public int touchAmplitude;

    /**
     * Creates the record with every field, in declaration order.
     */
    public FrequencyAmplitude(int frequency, int penAmplitude, int touchAmplitude) {
        this.frequency = frequency;
        this.penAmplitude = penAmplitude;
        this.touchAmplitude = touchAmplitude;
    }
}
