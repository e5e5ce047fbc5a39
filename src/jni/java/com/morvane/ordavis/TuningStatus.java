package com.morvane.ordavis;

/**
 * State of a second-generation tuning run.
 */
public class TuningStatus {
    /** true while tuning runs */
    public boolean tuningMode;

    /** true when the tuning was aborted */
    public boolean tuningAborted;

    /** stylus location and state (0 to 3) */
    public int tuningState;

    /** gain setting */
    public int deviceGain;

    /**
     * Creates the record with every field, in declaration order.
     */
    public TuningStatus(boolean tuningMode, boolean tuningAborted, int tuningState, int deviceGain) {
        this.tuningMode = tuningMode;
        this.tuningAborted = tuningAborted;
        this.tuningState = tuningState;
        this.deviceGain = deviceGain;
    }
}
