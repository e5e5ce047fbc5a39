package com.morvane.ordavis;

/**
 * A resource stored on the pad (a text or a graphic), selected by its number.
 */
public abstract class Resource {
    /** resource number (byte) */
    public int resourceNumber;

    /**
     * Creates the record with every field, in declaration order.
     */
    protected Resource(int resourceNumber) {
        this.resourceNumber = resourceNumber;
    }
}
