package com.morvane.ordavis.input;

/**
 * A card swipe: the card format, the status of each track and the three tracks.
 */
public class MagneticCardSwipe {
    /** card format */
    public int cardFormat;

    /** status of track 1 */
    public int track1Status;

    /** status of track 2 */
    public int track2Status;

    /** status of track 3 */
    public int track3Status;

    /** track 1 (at most 79 characters) */
    public String track1;

    /** track 2 (at most 40 characters) */
    public String track2;

    /** track 3 (at most 107 characters) */
    public String track3;

    /**
     * Creates the record with every field, in declaration order.
     */
    public MagneticCardSwipe(int cardFormat, int track1Status, int track2Status, int track3Status, String track1, String track2, String track3) {
        this.cardFormat = cardFormat;
        this.track1Status = track1Status;
        this.track2Status = track2Status;
        this.track3Status = track3Status;
        this.track1 = track1;
        this.track2 = track2;
        this.track3 = track3;
    }
}
