package com.morvane.ordavis;

/**
 * One page of a firmware download: at most 128 data bytes.
 */
public class FirmwarePage {
    /** target address */
    public int address;

    /** page bytes (at most 128) */
    public byte[] data;

    /** checksum byte */
    public byte checksum;

    /**
     * Creates the record with every field, in declaration order.
     */
    public FirmwarePage(int address, byte[] data, byte checksum) {
        this.address = address;
        this.data = data;
        this.checksum = checksum;
    }
}
