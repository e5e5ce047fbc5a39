package com.morvane.ordavis;

/** A FirmwarePage without its checksum field, to shadow the real class in one test. */
public class FirmwarePage {
    /** target address */
    public int address;
    /** page bytes */
    public byte[] data;
}
