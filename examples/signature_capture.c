/* signature_capture: the smallest complete program with the morvane kit.
 *
 * It lists the signature pads, opens the first one (or the one named with
 * --pad), prints what the pad is, reads pen input until a button on the
 * pad's display is pressed (or a time-out passes), and draws the captured
 * strokes into a picture file when the signer confirmed them. "Cancel"
 * discards the strokes.
 *
 *   signature_capture [--pad PATH] [PICTURE.bmp] [SECONDS]
 *
 * Defaults: signature.bmp, 30 seconds. The exit status (see usage) tells
 * how the capture ended; nothing is written unless a button other than
 * "Cancel" ended it.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "morvane/morvane-graphics.h"
#include "morvane/morvane-ordavis.h"

/* The pen positions of the signature, in the pad's digitizer coordinates.
 * A point with down == 0 ends a stroke. */
typedef struct point {
    unsigned x, y;
    int down;
} point;

#define MAX_POINTS 20000
static point points[MAX_POINTS];
static size_t point_count;
static int button_pressed; /* set by the input callback, read by main */
static int cancelled;      /* the button pressed was "Cancel" */

/* The exit statuses. */
enum { STATUS_ENDED = 0, STATUS_ERROR = 1, STATUS_TIME_OUT = 2, STATUS_CANCELLED = 3 };

static void add_point(unsigned x, unsigned y, int down) {
    if (point_count < MAX_POINTS) {
        point p = {x, y, down};
        points[point_count++] = p;
    }
}

/* Called by the library for every input report, on the thread that calls
 * morvane_device_read (here: main). The report is only valid during the
 * call: copy what you need. */
static void on_input(morvane_device *device, morvane_input_report *report, uint8_t report_id,
                     uint8_t *raw, uint32_t length) {
    (void)device;
    (void)raw;
    (void)length;
    switch (report_id) {
        case 1: /* pen or touch coordinate */
            add_point(report->coordinate.x, report->coordinate.y,
                      report->coordinate.sample_info.common.down);
            printf("pen     x=%5u y=%5u %s\n", report->coordinate.x, report->coordinate.y,
                   report->coordinate.sample_info.common.down ? "down" : "up");
            break;
        case 2: /* coordinate with the number of the display region under the pen */
            add_point(report->extended_coordinate.x, report->extended_coordinate.y,
                      report->extended_coordinate.sample_info.common.down);
            printf("pen     x=%5u y=%5u %s region %u\n", report->extended_coordinate.x,
                   report->extended_coordinate.y,
                   report->extended_coordinate.sample_info.common.down ? "down" : "up  ",
                   report->extended_coordinate.region);
            break;
        case 250: /* the pen came down on a button region */
            printf("button  down on region %u\n", report->button_down.region->common.region_number);
            break;
        case 253: { /* the pen was lifted on a button: the button was pressed */
            const morvane_device_region_button *button = &report->button_press.region->button;
            printf("button  pressed: region %u \"%.*s\"\n", button->region_info.region_number,
                   (int)sizeof button->caption, button->caption);
            cancelled = strncmp(button->caption, "Cancel", sizeof button->caption) == 0;
            button_pressed = 1;
            break;
        }
        default: /* button moves and releases (251, 252), card swipes, ... */
            break;
    }
}

/* Shows a line of text on the pad's display before signing. The library
 * renders the UTF-8 text with the device's font and sends it in chunks. */
static void show_prompt(morvane_device *device) {
    if (device->display_info.width == 0)
        return; /* a pad without a display */
    if (morvane_device_draw_text(device, "Please sign below", 4, 2, MORVANE_ALIGN_LEFT, 0) !=
        MORVANE_CODE_SUCCESS)
        fprintf(stderr, "Unable to show the prompt: %s\n", morvane_get_last_error());
}

/* The number of pen positions with the pen down. */
static size_t inked_points(void) {
    size_t i, count = 0;
    for (i = 0; i < point_count; ++i) count += points[i].down ? 1 : 0;
    return count;
}

/* Draws the strokes, scaled from the digitizer range to the picture, and
 * writes the picture. A morvane_bitmap is a BMP file in memory. */
static int save_strokes(const morvane_hid_feature_coordinate_range *range, int width, int height,
                        const char *path) {
    const int row = ((24 * width + 31) / 32) * 4;
    uint8_t *buffer = malloc((size_t)(54 + row * height));
    morvane_bitmap picture;
    unsigned span_x = range->x_max > range->x_min ? range->x_max - range->x_min : 1;
    unsigned span_y = range->y_max > range->y_min ? range->y_max - range->y_min : 1;
    FILE *file;
    size_t i;
    if (buffer == NULL) {
        errno = ENOMEM;
        return 0;
    }
    morvane_bitmap_init(&picture, buffer, width, height); /* all white */
    for (i = 1; i < point_count; ++i) {
        const point *a = &points[i - 1], *b = &points[i];
        if (!a->down || !b->down)
            continue; /* no line across a pen lift */
        morvane_draw_thick_aa_line(&picture, (int)((a->x - range->x_min) * (width - 1) / span_x),
                                   (int)((a->y - range->y_min) * (height - 1) / span_y),
                                   (int)((b->x - range->x_min) * (width - 1) / span_x),
                                   (int)((b->y - range->y_min) * (height - 1) / span_y), 2.0f,
                                   0x102060FFu /* dark blue, opaque */);
    }
    file = fopen(path, "wb");
    if (file == NULL) {
        free(buffer);
        return 0;
    }
    if (fwrite(picture.bitmap, 1, (size_t)picture.totalSize, file) != (size_t)picture.totalSize) {
        const int error = errno;
        fclose(file);
        free(buffer);
        errno = error;
        return 0;
    }
    free(buffer);
    return fclose(file) == 0;
}

static void usage(FILE *to) {
    fprintf(to,
            "usage: signature_capture [--pad PATH] [PICTURE.bmp] [SECONDS]\n"
            "Captures a signature on a signature pad and saves its strokes as a BMP picture\n"
            "(default signature.bmp), waiting at most SECONDS (default 30) for a button\n"
            "on the pad. --pad chooses the pad by its path (for example /dev/hidraw0);\n"
            "without it the first pad found is used.\n"
            "Exit status:\n"
            "  0  a button other than \"Cancel\" ended the signature; the picture is\n"
            "     written when something was signed\n"
            "  1  an error, also a pad unplugged during the capture: nothing written\n"
            "  2  no button was pressed within SECONDS: nothing written\n"
            "  3  \"Cancel\" was pressed: the signature was discarded, nothing written\n");
}

/* Whether PATH can be written, found before the signer signs: the file is
 * opened for writing without changing it, and removed again when it did not
 * exist. Leaves errno set when it cannot. */
static int can_write(const char *path) {
    struct stat info;
    const int existed = stat(path, &info) == 0;
    FILE *file = fopen(path, "ab");
    if (file == NULL)
        return 0;
    fclose(file);
    if (!existed)
        remove(path);
    return 1;
}

/* The library's last-error text on its own line. */
static void print_library_error(void) {
    const char *text = morvane_get_last_error();
    size_t length = strlen(text);
    if (length > 0 && text[length - 1] == '\n')
        --length;
    fprintf(stderr, "%.*s\n", (int)length, text);
}

/* The seconds as a positive whole number, or 0 when the text is not one. */
static int parse_seconds(const char *text) {
    char *end = NULL;
    long value;
    errno = 0;
    value = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0 || value > 86400)
        return 0;
    return (int)value;
}

/* The pad with the path, or NULL (then it says which pads there are). */
static morvane_device *find_pad(morvane_device *pads, const char *path) {
    morvane_device *pad;
    if (path == NULL)
        return pads;
    for (pad = pads; pad != NULL; pad = pad->next)
        if (strcmp(pad->path, path) == 0)
            return pad;
    fprintf(stderr, "No signature pad at %s; the pads found are:\n", path);
    for (pad = pads; pad != NULL; pad = pad->next) fprintf(stderr, "  %s\n", pad->path);
    return NULL;
}

int main(int argc, char **argv) {
    const char *picture_path = "signature.bmp";
    const char *pad_path = NULL;
    const char *seconds_text = NULL;
    int seconds = 30;
    int arg, positional = 0;
    morvane_device *pads = NULL;
    morvane_device *pad;
    morvane_hid_feature_coordinate_range range;
    time_t deadline;
    int status = STATUS_ERROR;
    int stopped = 0; /* the pad stopped answering */

    /* Each input line shows as it comes, also when the output goes to a pipe. */
    setvbuf(stdout, NULL, _IOLBF, BUFSIZ);

    for (arg = 1; arg < argc; ++arg) {
        if (strcmp(argv[arg], "--help") == 0 || strcmp(argv[arg], "-h") == 0) {
            usage(stdout);
            return 0;
        } else if (strcmp(argv[arg], "--pad") == 0) {
            if (arg + 1 >= argc) {
                fprintf(stderr,
                        "signature_capture: --pad needs the path of a pad, for example "
                        "--pad /dev/hidraw0\n");
                usage(stderr);
                return STATUS_ERROR;
            }
            pad_path = argv[++arg];
        } else if (argv[arg][0] == '-' && argv[arg][1] != '\0' &&
                   (argv[arg][1] < '0' || argv[arg][1] > '9')) { /* "-5" is a bad SECONDS */
            fprintf(stderr, "signature_capture: unknown option %s\n", argv[arg]);
            usage(stderr);
            return STATUS_ERROR;
        } else if (positional == 0) {
            picture_path = argv[arg];
            ++positional;
        } else if (positional == 1) {
            seconds_text = argv[arg];
            ++positional;
        } else {
            fprintf(stderr, "signature_capture: too many arguments\n");
            usage(stderr);
            return STATUS_ERROR;
        }
    }
    /* Read once the count of arguments is known to be right. */
    if (seconds_text != NULL) {
        seconds = parse_seconds(seconds_text);
        if (seconds == 0) {
            fprintf(stderr,
                    "signature_capture: SECONDS must be a whole number from 1 to 86400, "
                    "not \"%s\"\n",
                    seconds_text);
            return STATUS_ERROR;
        }
    }
    if (!can_write(picture_path)) {
        fprintf(stderr, "Cannot write %s: %s\n", picture_path, strerror(errno));
        return STATUS_ERROR;
    }

    morvane_init(); /* once per process, before anything else */

    if (morvane_list_devices(&pads) != MORVANE_CODE_SUCCESS)
        fprintf(stderr, "Listing the pads failed: %s\n", morvane_get_last_error());
    if (pads == NULL) {
        fprintf(stderr,
                "No signature pad found.\n"
                "Check that the pad's USB vendor id is the one the library was built for\n"
                "(MORVANE_USB_VENDOR_ID) and that its product id is not the skipped one;\n"
                "MORVANE_DEBUG=1 MORVANE_DEBUG_LEVEL=INFO logs every HID device seen\n"
                "and why it was skipped.\n");
        morvane_destroy();
        return STATUS_ERROR;
    }
    pad = find_pad(pads, pad_path);
    if (pad == NULL) {
        morvane_free_device_list(pads);
        morvane_destroy();
        return STATUS_ERROR;
    }
    printf("%u pad(s) found; using %s\n", morvane_count_device_list(pads), pad->path);

    if (morvane_open_device(pad) != MORVANE_CODE_SUCCESS) {
        fprintf(stderr, "Cannot open %s: %s\n", pad->path, morvane_get_last_error());
        morvane_free_device_list(pads);
        morvane_destroy();
        return STATUS_ERROR;
    }

    /* Opening read what the pad is; the printers show it. */
    printf("%s %s\n", pad->manufacturer, pad->model);
    morvane_print_display_info(&pad->display_info);
    morvane_print_version(&pad->version_info);
    morvane_print_device_uuid(pad->uuid);

    /* The digitizer's coordinate range, to scale the strokes. */
    range = morvane_get_coordinate_range(pad);
    if (range.report_id == 0) { /* not available: use the display size */
        range.x_min = range.y_min = 0;
        range.x_max = pad->display_info.width;
        range.y_max = pad->display_info.height;
    }

    show_prompt(pad);

    /* Each morvane_device_read waits up to one second and hands every input
     * report to the callbacks before it returns. */
    morvane_register_input_callback(pad, on_input);
    deadline = time(NULL) + seconds;
    while (!button_pressed && time(NULL) < deadline) {
        if (morvane_device_read(pad) != MORVANE_CODE_SUCCESS) {
            /* The library closed the pad; its text says what the system said. */
            fprintf(stderr,
                    "The pad was unplugged or stopped answering: %zu pen-down positions "
                    "discarded, nothing saved.\n",
                    inked_points());
            print_library_error();
            stopped = 1;
            break;
        }
    }

    if (stopped) {
        status = STATUS_ERROR;
    } else if (!button_pressed) {
        printf(
            "No button was pressed before the time-out (%d s): %zu pen-down positions "
            "discarded, nothing saved\n",
            seconds, inked_points());
        status = STATUS_TIME_OUT;
    } else if (cancelled) {
        printf("Cancelled on the pad: %zu pen-down positions discarded, nothing saved\n",
               inked_points());
        status = STATUS_CANCELLED;
    } else if (inked_points() == 0) {
        printf("0 pen-down positions: no signature was captured, nothing saved\n");
        status = STATUS_ENDED;
    } else if (save_strokes(&range, pad->display_info.width > 0 ? 2 * pad->display_info.width : 480,
                            pad->display_info.height > 0 ? 2 * pad->display_info.height : 128,
                            picture_path)) {
        printf("%zu pen-down positions; signature saved as %s\n", inked_points(), picture_path);
        status = STATUS_ENDED;
    } else {
        fprintf(stderr, "Cannot write %s: %s\n", picture_path, strerror(errno));
    }

    if (pad->open)
        morvane_close_device(pad);
    morvane_free_device_list(pads);
    morvane_destroy();
    return status;
}
