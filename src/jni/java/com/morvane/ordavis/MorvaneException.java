package com.morvane.ordavis;

/**
 * Raised by every operation of the bindings that fails; the message is the library's text.
 */
public class MorvaneException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /**
     * Creates the exception.
     *
     * @param message the failure text
     */
    public MorvaneException(String message) {
        super(message);
    }
}
