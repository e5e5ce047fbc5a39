package com.morvane.ordavis;

/**
 * A graphic resource: the pad's bytes as they are.
 */
public class ResourceGraphic extends Resource {
    /** the graphic bytes */
    public byte[] data;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ResourceGraphic(int resourceNumber, byte[] data) {
        super(resourceNumber);
        this.data = data;
    }
}
