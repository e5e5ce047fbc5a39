// The Java counterpart of signature_capture.c, with the same command line,
// messages and exit statuses: find a pad, open it, print its identity, show a
// prompt on its display, print its pen and button input until a button is
// pressed (or the time is up), then write the captured pen-down positions as
// CSV when the signer confirmed them. "Cancel" discards them.
//
//   java -cp morvane-ordavis.jar:. -Djava.library.path=<dir of libmorvane-ordavis.so> \
//       SignatureCapture [--pad PATH] [SIGNATURE.csv] [SECONDS]

import com.morvane.ordavis.Device;
import com.morvane.ordavis.DeviceManager;
import com.morvane.ordavis.Display;
import com.morvane.ordavis.InputListener;
import com.morvane.ordavis.MorvaneException;
import com.morvane.ordavis.Region;
import com.morvane.ordavis.RegionButton;
import com.morvane.ordavis.Version;
import com.morvane.ordavis.input.ButtonEvent;
import com.morvane.ordavis.input.ButtonPress;
import com.morvane.ordavis.input.Coordinate;
import com.morvane.ordavis.input.ExtendedCoordinate;
import java.io.IOException;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.math.BigInteger;
import java.nio.channels.FileChannel;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;

public final class SignatureCapture {
    // The exit statuses.
    private static final int ENDED = 0;
    private static final int ERROR = 1;
    private static final int TIME_OUT = 2;
    private static final int CANCELLED = 3;

    private SignatureCapture() {
    }

    /** What the command line asks for. */
    private static final class Options {
        Path output = Path.of("signature.csv");
        String padPath;
        long seconds = 30;
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }

    private static int run(String[] args) {
        Options options = new Options();
        Integer refused = parse(args, options);
        if (refused != null) {
            return refused;
        }
        String reason = cannotWrite(options.output);
        if (reason != null) {
            System.err.printf("Cannot write %s: %s%n", options.output, reason);
            return ERROR;
        }
        DeviceManager.init(); // once per process, before anything else
        try {
            return capture(options);
        } finally {
            DeviceManager.destroy();
        }
    }

    private static void usage(PrintStream to) {
        to.print("usage: SignatureCapture [--pad PATH] [SIGNATURE.csv] [SECONDS]\n"
                + "Captures a signature on a signature pad and saves its pen-down positions as\n"
                + "CSV (default signature.csv), waiting at most SECONDS (default 30) for a\n"
                + "button on the pad. --pad chooses the pad by its path (for example\n"
                + "/dev/hidraw0); without it the first pad found is used.\n"
                + "Exit status:\n"
                + "  0  a button other than \"Cancel\" ended the signature; the file is\n"
                + "     written when something was signed\n"
                + "  1  an error, also a pad unplugged during the capture: nothing written\n"
                + "  2  no button was pressed within SECONDS: nothing written\n"
                + "  3  \"Cancel\" was pressed: the signature was discarded, nothing written\n");
    }

    // Fills `options`; null to go on, else the exit status.
    private static Integer parse(String[] args, Options options) {
        int positional = 0;
        String secondsText = null;
        for (int arg = 0; arg < args.length; ++arg) {
            String word = args[arg];
            if (word.equals("--help") || word.equals("-h")) {
                usage(System.out);
                return ENDED;
            } else if (word.equals("--pad")) {
                if (arg + 1 >= args.length) {
                    System.err.println("SignatureCapture: --pad needs the path of a pad, "
                            + "for example --pad /dev/hidraw0");
                    usage(System.err);
                    return ERROR;
                }
                options.padPath = args[++arg];
            } else if (word.length() > 1 && word.charAt(0) == '-'
                    && !Character.isDigit(word.charAt(1))) { // "-5" is a bad SECONDS
                System.err.println("SignatureCapture: unknown option " + word);
                usage(System.err);
                return ERROR;
            } else if (positional == 0) {
                options.output = Path.of(word);
                ++positional;
            } else if (positional == 1) {
                secondsText = word;
                ++positional;
            } else {
                System.err.println("SignatureCapture: too many arguments");
                usage(System.err);
                return ERROR;
            }
        }
        // Read once the count of arguments is known to be right.
        if (secondsText != null) {
            options.seconds = parseSeconds(secondsText);
            if (options.seconds == 0) {
                System.err.printf("SignatureCapture: SECONDS must be a whole number from 1 "
                        + "to 86400, not \"%s\"%n", secondsText);
                return ERROR;
            }
        }
        return null;
    }

    // The seconds as a positive whole number, or 0 when the text is not one.
    private static long parseSeconds(String text) {
        String digits = text.stripLeading();
        if (digits.startsWith("+")) {
            digits = digits.substring(1);
        }
        if (!digits.matches("[0-9]+")) {
            return 0;
        }
        BigInteger value = new BigInteger(digits);
        return value.compareTo(BigInteger.valueOf(86400)) <= 0 ? value.longValue() : 0;
    }

    // Whether a file can be written at `path`, found before the signer signs: the
    // file is opened for writing without changing it, and removed again when it
    // did not exist. Null when it can, else why not.
    private static String cannotWrite(Path path) {
        boolean existed = Files.exists(path);
        try {
            FileChannel.open(path, StandardOpenOption.WRITE, StandardOpenOption.CREATE).close();
            if (!existed) {
                Files.deleteIfExists(path);
            }
        } catch (IOException e) {
            return reason(e);
        }
        return null;
    }

    // The system's words for a failed file operation.
    private static String reason(IOException e) {
        if (e instanceof NoSuchFileException) {
            return "No such file or directory";
        }
        if (e instanceof AccessDeniedException) {
            return "Permission denied";
        }
        if (e instanceof FileSystemException fileSystem && fileSystem.getReason() != null) {
            return fileSystem.getReason();
        }
        return e.getMessage();
    }

    // The pad with the path, or null (then it says which pads there are).
    private static Device findPad(Device[] pads, String path) {
        if (path == null) {
            return pads[0];
        }
        for (Device pad : pads) {
            if (pad.getPath().equals(path)) {
                return pad;
            }
        }
        System.err.printf("No signature pad at %s; the pads found are:%n", path);
        for (Device pad : pads) {
            System.err.println("  " + pad.getPath());
        }
        return null;
    }

    private static int capture(Options options) {
        Device[] pads = DeviceManager.getAttachedDevices();
        if (pads.length == 0) {
            System.err.print("No signature pad found.\n"
                    + "Check that the pad's USB vendor id is the one the library was built for\n"
                    + "(MORVANE_USB_VENDOR_ID) and that its product id is not the skipped one;\n"
                    + "MORVANE_DEBUG=1 MORVANE_DEBUG_LEVEL=INFO logs every HID device seen\n"
                    + "and why it was skipped.\n");
            return ERROR;
        }
        Device pad = findPad(pads, options.padPath);
        if (pad == null) {
            return ERROR;
        }
        System.out.printf("%d pad(s) found; using %s%n", pads.length, pad.getPath());
        try {
            pad.open();
        } catch (MorvaneException e) {
            System.err.printf("Cannot open %s: %s%n", pad.getPath(), e.getMessage().strip());
            return ERROR;
        }
        try {
            return signOn(pad, options);
        } finally {
            release(pad);
        }
    }

    // Shows the prompt, reads the pad until a button or the time-out ends the
    // signature, and saves it when it was confirmed.
    private static int signOn(Device pad, Options options) {
        System.out.printf("%s %s, driver %s, identifier %s%n", pad.getManufacturer(),
                pad.getModel(), pad.getDriverName(), hex(pad.getUuid()));
        Version version = pad.getVersionInfo();
        Display display = pad.getDisplayInfo();
        System.out.printf("firmware %d.%d.%d, serial number \"%s\", display %dx%d%n",
                version.firmwareMajor, version.firmwareMinor, version.firmwareRevision,
                pad.getSerialNumber(), display.width, display.height);

        // The button captions, by region number, for the messages below.
        Region[] regions = pad.getRegions();
        if (display.width > 0) {
            try {
                pad.drawText("Please sign above", display.width / 2, display.height - 12, 2,
                        false);
            } catch (MorvaneException e) {
                System.err.println("Unable to show the prompt: " + e.getMessage().strip());
            }
        }

        // Listeners run on this thread, inside read().
        List<int[]> points = new ArrayList<>();
        String[] pressed = {null}; // the caption of the button pressed
        pad.addInputListener(new InputListener() {
            @Override
            public void coordinate(Device device, Coordinate c) {
                String region = c instanceof ExtendedCoordinate
                        ? " region " + ((ExtendedCoordinate) c).region : "";
                System.out.printf("pen     x=%5d y=%5d %s%s%n", c.x, c.y,
                        c.down ? "down" : "up", region);
                if (c.down) {
                    points.add(new int[] {c.x, c.y});
                }
            }

            @Override
            public void buttonEvent(Device device, ButtonEvent event) {
                if (event instanceof ButtonPress) {
                    Region region = event.region >= 1 && event.region <= regions.length
                            ? regions[event.region - 1] : null;
                    String caption = region instanceof RegionButton
                            ? ((RegionButton) region).caption : "";
                    System.out.printf("button  pressed: region %d \"%s\"%n", event.region,
                            caption);
                    pressed[0] = caption;
                } else {
                    System.out.printf("button  %s on region %d%n",
                            event.getClass().getSimpleName(), event.region);
                }
            }
        });

        // Each read waits up to one second for input.
        long end = System.nanoTime() + options.seconds * 1_000_000_000L;
        try {
            while (pressed[0] == null && System.nanoTime() < end) {
                pad.read();
            }
        } catch (MorvaneException e) {
            // The library closed the pad; its text says what the system said.
            System.err.printf("The pad was unplugged or stopped answering: %d pen-down positions "
                    + "discarded, nothing saved.%n%s%n", points.size(), e.getMessage().strip());
            return ERROR;
        }

        if (pressed[0] == null) {
            System.out.printf("No button was pressed before the time-out (%d s): %d pen-down "
                    + "positions discarded, nothing saved%n", options.seconds, points.size());
            return TIME_OUT;
        }
        if (pressed[0].equals("Cancel")) {
            System.out.printf("Cancelled on the pad: %d pen-down positions discarded, nothing "
                    + "saved%n", points.size());
            return CANCELLED;
        }
        if (points.isEmpty()) {
            System.out.println("0 pen-down positions: no signature was captured, nothing saved");
            return ENDED;
        }
        try (PrintWriter csv = new PrintWriter(Files.newBufferedWriter(options.output))) {
            csv.println("x,y");
            for (int[] point : points) {
                csv.println(point[0] + "," + point[1]);
            }
            if (csv.checkError()) {
                throw new IOException("the file could not be written to the end");
            }
        } catch (IOException e) {
            System.err.printf("Cannot write %s: %s%n", options.output, reason(e));
            return ERROR;
        }
        System.out.printf("%d pen-down positions; signature saved as %s%n", points.size(),
                options.output);
        return ENDED;
    }

    // Closes the pad and frees its record. After a read error the library has
    // closed the pad already; close() then only frees the record and says so
    // with "Device doesn't appear to be open.", which is no news here.
    private static void release(Device pad) {
        boolean open = pad.isOpen();
        try {
            pad.close();
        } catch (MorvaneException e) {
            if (open) {
                System.err.println("Closing the pad failed: " + e.getMessage().strip());
            }
        }
    }

    private static String hex(byte[] bytes) {
        StringBuilder text = new StringBuilder();
        for (byte b : bytes) {
            text.append(String.format("%02x", b & 0xff));
        }
        return text.toString();
    }
}
