package com.morvane.ordavis;

/**
 * Kernel and firmware versions of the pad.
 */
public class Version {
    /** first byte of the kernel version */
    public int kernelMajor;

    /** second byte of the kernel version */
    public int kernelMinor;

    /** third byte of the kernel version */
    public int kernelRevision;

    /** first byte of the firmware version */
    public int firmwareMajor;

    /** second byte of the firmware version */
    public int firmwareMinor;

    /** third byte of the firmware version */
    public int firmwareRevision;

    /** signature of the digitizer ASIC */
    public int asicSignature;

    /**
     * Creates the record with every field, in declaration order.
     */
    public Version(int kernelMajor, int kernelMinor, int kernelRevision, int firmwareMajor, int firmwareMinor, int firmwareRevision, int asicSignature) {
        this.kernelMajor = kernelMajor;
        this.kernelMinor = kernelMinor;
        this.kernelRevision = kernelRevision;
        this.firmwareMajor = firmwareMajor;
        this.firmwareMinor = firmwareMinor;
        this.firmwareRevision = firmwareRevision;
        this.asicSignature = asicSignature;
    }
}
