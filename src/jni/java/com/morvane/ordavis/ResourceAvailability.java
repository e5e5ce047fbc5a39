package com.morvane.ordavis;

/**
 * How many resources and how many bytes the pad has room for.
 */
public class ResourceAvailability {
    /** resources available */
    public int numberAvailable;

    /** bytes available */
    public int spaceAvailable;

    /** the twelve reserved values */
    public int[] reserved;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ResourceAvailability(int numberAvailable, int spaceAvailable, int[] reserved) {
        this.numberAvailable = numberAvailable;
        this.spaceAvailable = spaceAvailable;
        this.reserved = reserved;
    }
}
