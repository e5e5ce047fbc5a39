package com.morvane.ordavis;

/**
 * Number, type and size of a stored resource.
 */
public class ResourceInfo {
    /** resource number */
    public int number;

    /** resource type (0 text, 1 graphic) */
    public int type;

    /** size in bytes */
    public int size;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ResourceInfo(int number, int type, int size) {
        this.number = number;
        this.type = type;
        this.size = size;
    }
}
