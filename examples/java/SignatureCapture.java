// The Java counterpart of signature_capture.c: find a pad, open it, print
// its identity, show a prompt on its display, print its pen and button
// input until a button is pressed (or the time is up), then write the
// captured pen positions as CSV.
//
//   java -cp morvane-ordavis.jar:. -Djava.library.path=<dir of libmorvane-ordavis.so> \
//       SignatureCapture signature.csv 30

import com.morvane.ordavis.Device;
import com.morvane.ordavis.Display;
import com.morvane.ordavis.DeviceManager;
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
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

public final class SignatureCapture {
    private SignatureCapture() {
    }

    public static void main(String[] args) throws IOException {
        Path output = Path.of(args.length > 0 ? args[0] : "signature.csv");
        long seconds = args.length > 1 ? Long.parseLong(args[1]) : 30;

        DeviceManager.init();
        try {
            Device[] pads = DeviceManager.getAttachedDevices();
            if (pads.length == 0) {
                System.err.println("No signature pad found.");
                System.exit(1);
            }
            Device pad = pads[0];
            System.out.printf("%d pad(s) found; using %s%n", pads.length, pad.getPath());
            pad.open();
            System.out.printf("%s %s, driver %s, identifier %s%n", pad.getManufacturer(),
                    pad.getModel(), pad.getDriverName(), hex(pad.getUuid()));
            Version version = pad.getVersionInfo();
            Display display = pad.getDisplayInfo();
            System.out.printf("firmware %d.%d.%d, serial number \"%s\", display %dx%d%n",
                    version.firmwareMajor, version.firmwareMinor, version.firmwareRevision,
                    pad.getSerialNumber(), display.width, display.height);

            // The button captions, by region number, for the messages below.
            Region[] regions = pad.getRegions();
            pad.drawText("Please sign above", display.width / 2, display.height - 12, 2, false);

            // Listeners run on this thread, inside read().
            List<int[]> points = new ArrayList<>();
            boolean[] pressed = {false};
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
                        pressed[0] = true;
                    } else {
                        System.out.printf("button  %s on region %d%n",
                                event.getClass().getSimpleName(), event.region);
                    }
                }
            });

            // Each read waits up to one second for input.
            long end = System.nanoTime() + seconds * 1_000_000_000L;
            try {
                while (!pressed[0] && System.nanoTime() < end) {
                    pad.read();
                }
            } catch (MorvaneException e) {
                System.err.println("Reading stopped: " + e.getMessage());
            }
            pad.close();

            try (PrintWriter csv = new PrintWriter(Files.newBufferedWriter(output))) {
                csv.println("x,y");
                for (int[] point : points) {
                    csv.println(point[0] + "," + point[1]);
                }
            }
            System.out.printf("%d pen positions; signature saved as %s%n", points.size(), output);
        } finally {
            DeviceManager.destroy();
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
