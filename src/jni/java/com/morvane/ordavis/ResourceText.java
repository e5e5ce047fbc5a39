package com.morvane.ordavis;

/**
 * A text resource. The pad stores the text as UTF-8 with a terminating zero byte.
 */
public class ResourceText extends Resource {
    /** the text */
    public String text;

    /**
     * Creates the record with every field, in declaration order.
     */
    public ResourceText(int resourceNumber, String text) {
        super(resourceNumber);
        this.text = text;
    }
}
