package com.morvane.ordavis;

/**
 * A screen stored on the pad: its regions and where each leads. Lists hold at most 30 entries; values are sent as bytes.
 */
public class Screen {
    /** screen number */
    public int number;

    /** restart the time-out on activity */
    public boolean resetTimeoutOnActivity;

    /** the fourteen reserved bytes */
    public int[] reserved;

    /** time-out */
    public int timeout;

    /** screen shown after the time-out */
    public int timeoutNextScreen;

    /** region indexes of the screen */
    public int[] regionIndexes;

    /** next screen of each region */
    public int[] screenNextList;

    /**
     * Creates the record with every field, in declaration order.
     */
    public Screen(int number, boolean resetTimeoutOnActivity, int[] reserved, int timeout, int timeoutNextScreen, int[] regionIndexes, int[] screenNextList) {
        this.number = number;
        this.resetTimeoutOnActivity = resetTimeoutOnActivity;
        this.reserved = reserved;
        this.timeout = timeout;
        this.timeoutNextScreen = timeoutNextScreen;
        this.regionIndexes = regionIndexes;
        this.screenNextList = screenNextList;
    }
}
