package com.morvane.ordavis.tests;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.InputListener;
import com.morvane.ordavis.input.ADCChannelValues;
import com.morvane.ordavis.input.ADCScanValues;
import com.morvane.ordavis.input.ButtonEvent;
import com.morvane.ordavis.input.Coordinate;
import com.morvane.ordavis.input.DebugCoordinate;
import com.morvane.ordavis.input.ExtendedCoordinate;
import com.morvane.ordavis.input.MagneticCardSwipe;
import java.util.ArrayList;
import java.util.List;

/** Writes every push it receives as one line of text. */
class Recorder implements InputListener {
    final List<String> events = new ArrayList<>();
    final List<MagneticCardSwipe> swipes = new ArrayList<>();

    @Override
    public void rawInputReport(Device device, byte[] report) {
        events.add("raw " + SimTestBase.hex(report));
    }

    @Override
    public void coordinate(Device device, Coordinate c) {
        if (c instanceof ExtendedCoordinate) {
            events.add(String.format("extended %b %b %d %d %d", c.down, c.dataSource, c.x, c.y,
                    ((ExtendedCoordinate) c).region));
        } else {
            events.add(String.format("coordinate %b %b %d %d", c.down, c.dataSource, c.x, c.y));
        }
    }

    @Override
    public void buttonEvent(Device device, ButtonEvent e) {
        events.add(String.format("%s %d %d %d", e.getClass().getSimpleName(), e.x, e.y,
                e.region));
    }

    @Override
    public void adcScanValues(Device device, ADCScanValues v) {
        events.add(String.format("scan %b %b %d %d %d %d", v.down, v.dataSource, v.xMin, v.xMax,
                v.yMin, v.yMax));
    }

    @Override
    public void adcChannelValues(Device device, ADCChannelValues v) {
        events.add(String.format("channel %d %d %d %d %d", v.channelNumber, v.sample1,
                v.sample2, v.sample3, v.sample4));
    }

    @Override
    public void magneticCardSwipe(Device device, MagneticCardSwipe s) {
        swipes.add(s);
        events.add(String.format("swipe %d %d %d %d [%s] [%s] [%s]", s.cardFormat,
                s.track1Status, s.track2Status, s.track3Status, s.track1, s.track2, s.track3));
    }

    @Override
    public void debugCoordinate(Device device, DebugCoordinate d) {
        events.add(String.format("debug %b %b %d %d %d %d %d %d %d %d %d %d", d.down,
                d.dataSource, d.offset, d.xMax, d.xMin, d.yMax, d.yMin, d.xErrcor, d.yErrcor,
                d.xMapped, d.yMapped, d.region));
    }
}
