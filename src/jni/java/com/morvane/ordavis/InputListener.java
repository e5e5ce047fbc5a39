package com.morvane.ordavis;

import com.morvane.ordavis.input.ADCChannelValues;
import com.morvane.ordavis.input.ADCScanValues;
import com.morvane.ordavis.input.ButtonEvent;
import com.morvane.ordavis.input.Coordinate;
import com.morvane.ordavis.input.DebugCoordinate;
import com.morvane.ordavis.input.MagneticCardSwipe;

/**
 * Receives the input of an open {@link Device}. Events arrive on the thread that calls
 * {@link Device#read()}, during that call: first the raw report, then its decoded event. A
 * pen report on a button region arrives as the raw report and a {@link ButtonEvent}, without
 * a coordinate event. An exception thrown by a listener ends the delivery and leaves
 * {@code read()} with it.
 */
public interface InputListener {
    /**
     * Every report as the pad sent it, report id first.
     *
     * @param device the device
     * @param report the raw report bytes
     */
    default void rawInputReport(Device device, byte[] report) {
    }

    /**
     * A coordinate (report 1) or an extended coordinate (report 2, an
     * {@link com.morvane.ordavis.input.ExtendedCoordinate}).
     *
     * @param device the device
     * @param coordinate the coordinate
     */
    default void coordinate(Device device, Coordinate coordinate) {
    }

    /**
     * A button went down, moved, went up or was pressed.
     *
     * @param device the device
     * @param event the button event
     */
    default void buttonEvent(Device device, ButtonEvent event) {
    }

    /**
     * ADC scan values (report 3 of the scan type).
     *
     * @param device the device
     * @param values the values
     */
    default void adcScanValues(Device device, ADCScanValues values) {
    }

    /**
     * ADC channel values (report 3 of any other type).
     *
     * @param device the device
     * @param values the values
     */
    default void adcChannelValues(Device device, ADCChannelValues values) {
    }

    /**
     * A card swipe (report 12).
     *
     * @param device the device
     * @param swipe the card data
     */
    default void magneticCardSwipe(Device device, MagneticCardSwipe swipe) {
    }

    /**
     * A debug coordinate (report 254).
     *
     * @param device the device
     * @param coordinate the debug coordinate
     */
    default void debugCoordinate(Device device, DebugCoordinate coordinate) {
    }
}
