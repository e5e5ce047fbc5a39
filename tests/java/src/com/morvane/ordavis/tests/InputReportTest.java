package com.morvane.ordavis.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.morvane.ordavis.Device;
import com.morvane.ordavis.testing.SimPads;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Raw input reports to the push calls and event objects they produce. */
class InputReportTest extends SimTestBase {
    private static final String SWIPE_HEAD = "0c 01 00 10 11 41 42 43";

    static Stream<Arguments> reports() {
        return Stream.of(
                Arguments.of("coordinate, pen down",
                        List.of("01 01 10 00 20 00"),
                        List.of("raw 01 01 10 00 20 00", "coordinate true false 16 32")),
                Arguments.of("coordinate from touch (flag value 16 is true)",
                        List.of("01 10 ff ff 01 00"),
                        List.of("raw 01 10 ff ff 01 00", "coordinate false true 65535 1")),
                Arguments.of("extended coordinate off the buttons",
                        List.of("02 01 05 00 06 00 01"),
                        List.of("raw 02 01 05 00 06 00 01", "extended true false 5 6 1")),
                Arguments.of("report 2 on a button: raw push and a button event only",
                        List.of("02 01 14 00 37 00 02"),
                        List.of("raw 02 01 14 00 37 00 02", "ButtonDown 20 55 2")),
                Arguments.of("down and up on a button is a press",
                        List.of("02 01 14 00 37 00 02", "02 00 15 00 38 00 02"),
                        List.of("raw 02 01 14 00 37 00 02", "ButtonDown 20 55 2",
                                "raw 02 00 15 00 38 00 02", "ButtonPress 21 56 2")),
                Arguments.of("moving on a button",
                        List.of("02 01 14 00 37 00 03", "02 01 16 00 37 00 03"),
                        List.of("raw 02 01 14 00 37 00 03", "ButtonDown 20 55 3",
                                "raw 02 01 16 00 37 00 03", "ButtonMove 22 55 3")),
                Arguments.of("leaving a button is an up of the pressed region",
                        List.of("02 01 14 00 37 00 02", "02 01 05 00 06 00 01"),
                        List.of("raw 02 01 14 00 37 00 02", "ButtonDown 20 55 2",
                                "raw 02 01 05 00 06 00 01", "ButtonUp 5 6 2")),
                Arguments.of("ADC scan values, minimum before maximum",
                        List.of("03 02 01 0a 00 0b 00 0c 00 0d 00"),
                        List.of("raw 03 02 01 0a 00 0b 00 0c 00 0d 00",
                                "scan true false 11 10 13 12")),
                Arguments.of("ADC channel values",
                        List.of("03 03 04 01 00 02 00 03 00 04 01"),
                        List.of("raw 03 03 04 01 00 02 00 03 00 04 01",
                                "channel 4 1 2 3 260")),
                Arguments.of("ADC values of another type are channel values",
                        List.of("03 05 04 01 00 02 00 03 00 04 00"),
                        List.of("raw 03 05 04 01 00 02 00 03 00 04 00",
                                "channel 0 0 0 0 0")),
                Arguments.of("debug coordinate",
                        List.of("fe 00 11 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 2a"),
                        List.of("raw fe 00 11 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 2a",
                                "debug true true 1 2 3 4 5 6 7 8 9 42")),
                Arguments.of("card swipe with short tracks",
                        List.of(swipe()),
                        List.of("raw " + swipe(), "swipe 1 0 16 17 [ABC] [] []")),
                Arguments.of("an unknown report reaches no listener",
                        List.of("07 01 02 03"), List.of()),
                Arguments.of("a short report reaches no listener",
                        List.of("01 01 00"), List.of()));
    }

    static String swipe() {
        byte[] report = new byte[231];
        byte[] head = hex(SWIPE_HEAD);
        System.arraycopy(head, 0, report, 0, head.length);
        return hex(report);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("reports")
    void reportsBecomePushes(String name, List<String> raw, List<String> expected) {
        Device device = opened();
        Recorder recorder = new Recorder();
        device.addInputListener(recorder);
        SimPads.setReadWait(0);
        for (String report : raw) {
            SimPads.pushInput(PATH, hex(report));
            device.read();
        }
        device.close();
        assertEquals(expected, recorder.events);
    }

    @ParameterizedTest(name = "a listener error costs the others nothing: {0}")
    @MethodSource("failingPushes")
    void aListenerErrorCostsTheOthersNothing(String where, List<String> raw,
            List<String> expected) {
        Device device = opened();
        Recorder failing = new Recorder() {
            @Override
            public void rawInputReport(Device d, byte[] report) {
                super.rawInputReport(d, report);
                failIn("raw");
            }

            @Override
            public void coordinate(Device d, com.morvane.ordavis.input.Coordinate c) {
                super.coordinate(d, c);
                failIn("coordinate");
            }

            @Override
            public void buttonEvent(Device d, com.morvane.ordavis.input.ButtonEvent e) {
                super.buttonEvent(d, e);
                failIn("button");
            }

            private void failIn(String push) {
                if (where.equals(push)) {
                    throw new IllegalStateException("from the listener");
                }
            }
        };
        device.addInputListener(failing);
        Recorder after = new Recorder();
        device.addInputListener(after);
        List<Throwable> reported = new ArrayList<>();
        Thread reader = Thread.currentThread();
        reader.setUncaughtExceptionHandler((thread, error) -> reported.add(error));
        try {
            for (String report : raw) {
                SimPads.pushInput(PATH, hex(report));
                device.read();
            }
        } finally {
            reader.setUncaughtExceptionHandler(null);
        }
        assertEquals(expected, failing.events);
        assertEquals(expected, after.events);
        assertEquals(2, reported.size());
        for (Throwable error : reported) {
            assertEquals("from the listener", error.getMessage());
        }
        assertEquals(true, device.isOpen());
        device.close();
    }

    @Test
    void aNullListenerIsRefusedAndTheOthersKeepTheirInput() {
        Device device = opened();
        Recorder before = new Recorder();
        Recorder after = new Recorder();
        device.addInputListener(before);
        NullPointerException error =
                assertThrows(NullPointerException.class, () -> device.addInputListener(null));
        assertEquals("Input listener can't be null.", error.getMessage());
        device.addInputListener(after);
        SimPads.pushInput(PATH, hex("01 01 10 00 20 00"));
        device.read();
        device.close();
        List<String> expected = List.of("raw 01 01 10 00 20 00", "coordinate true false 16 32");
        assertEquals(expected, before.events);
        assertEquals(expected, after.events);
    }

    // Which push throws, the reports read and what every listener receives all the same.
    static Stream<Arguments> failingPushes() {
        List<String> pen = List.of("01 01 10 00 20 00", "01 00 11 00 21 00");
        List<String> penPushes = List.of("raw 01 01 10 00 20 00", "coordinate true false 16 32",
                "raw 01 00 11 00 21 00", "coordinate false false 17 33");
        return Stream.of(
                Arguments.of("raw", pen, penPushes),
                Arguments.of("coordinate", pen, penPushes),
                Arguments.of("button",
                        List.of("02 01 14 00 37 00 02", "02 00 15 00 38 00 02"),
                        List.of("raw 02 01 14 00 37 00 02", "ButtonDown 20 55 2",
                                "raw 02 00 15 00 38 00 02", "ButtonPress 21 56 2")));
    }
}
