/* A program that ends in the ways real programs end: returning from main
 * without morvane_destroy, calling exit() on another thread while a
 * read-until-done thread runs, or after morvane_destroy. Each way must end
 * with the program's own exit status. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "morvane/morvane-ordavis.h"

static void *exit_from_thread(void *status) {
    exit((int)(size_t)status);
    return NULL;
}

/* Opens the first listed pad and starts reading it on a library thread. */
static morvane_device *open_and_read(void) {
    morvane_device *devices = NULL;
    if (morvane_list_devices(&devices) != MORVANE_CODE_SUCCESS || devices == NULL) {
        fprintf(stderr, "no pad: %s\n", morvane_get_last_error());
        exit(90);
    }
    if (morvane_open_device(devices) != MORVANE_CODE_SUCCESS) {
        fprintf(stderr, "open failed: %s\n", morvane_get_last_error());
        exit(91);
    }
    morvane_device_read_until_done(devices);
    return devices;
}

int main(int argc, char **argv) {
    const char *mode = argc > 1 ? argv[1] : "return";
    morvane_init();
    if (strcmp(mode, "return") == 0)
        return 7;
    if (strcmp(mode, "destroy") == 0) {
        morvane_destroy();
        return 5;
    }
    if (strcmp(mode, "read-then-return") == 0) {
        open_and_read();
        return 6;
    }
    if (strcmp(mode, "read-then-exit-on-thread") == 0) {
        open_and_read();
        pthread_t thread;
        if (pthread_create(&thread, NULL, exit_from_thread, (void *)(size_t)3) != 0)
            return 92;
        for (;;) pause();
    }
    if (strcmp(mode, "read-destroy-then-exit-on-thread") == 0) {
        open_and_read();
        morvane_destroy();
        pthread_t thread;
        if (pthread_create(&thread, NULL, exit_from_thread, (void *)(size_t)4) != 0)
            return 92;
        for (;;) pause();
    }
    fprintf(stderr, "unknown mode %s\n", mode);
    return 99;
}
