package com.morvane.ordavis;

/**
 * A change to a stored screen. Values are sent as bytes.
 */
public class ScreenModify {
    /** the six reserved bytes */
    public int[] reserved;

    /** add the region */
    public boolean addRegion;

    /** remove the region */
    public boolean removeRegion;

    /** set the time-out */
    public boolean setTimeout;

    /** screen to change */
    public int screenIndex;

    /** region to add or remove */
    public int regionIndex;

    /** next screen of the region */
    public int regionScreenNext;

    /** time-out */
    public int timeoutValue;

    /** screen shown after the time-out */
    public int timeoutScreenNext;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ScreenModify(int[] reserved, boolean addRegion, boolean removeRegion, boolean setTimeout, int screenIndex, int regionIndex, int regionScreenNext, int timeoutValue, int timeoutScreenNext) {
        this.reserved = reserved;
        this.addRegion = addRegion;
        this.removeRegion = removeRegion;
        this.setTimeout = setTimeout;
        this.screenIndex = screenIndex;
        this.regionIndex = regionIndex;
        this.regionScreenNext = regionScreenNext;
        this.timeoutValue = timeoutValue;
        this.timeoutScreenNext = timeoutScreenNext;
    }
}
