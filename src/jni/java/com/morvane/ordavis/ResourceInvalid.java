package com.morvane.ordavis;

/**
 * A resource of a type the bindings do not know; writing one sends nothing.
 */
public class ResourceInvalid extends Resource {
    /**
     * Creates the record with every field, in declaration order.
     */
    public ResourceInvalid(int resourceNumber) {
        super(resourceNumber);
    }
}
