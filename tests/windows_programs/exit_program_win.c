/* A Windows program that ends in the ways real programs end, with the
 * library's threads still running: returning from main without
 * morvane_destroy, after it, or calling exit() on another thread. Each way
 * must end with the program's own exit status. A second argument names a
 * folder of channel modules to load from (a session thread then runs too). */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "morvane/morvane-ordavis.h"

static DWORD WINAPI exit_from_thread(void *status) {
    fprintf(stderr, "exit(%d) on another thread\n", (int)(size_t)status);
    exit((int)(size_t)status);
    return 0;
}

static int exit_on_another_thread(int status) {
    HANDLE thread = CreateThread(NULL, 0, exit_from_thread, (void *)(size_t)status, 0, NULL);
    if (thread == NULL)
        return 92;
    for (;;) Sleep(INFINITE);
}

int main(int argc, char **argv) {
    const char *mode = argc > 1 ? argv[1] : "return";
    /* How far the program got, for a status that is not its own: standard
     * error is not buffered. */
    fprintf(stderr, "started: %s\n", mode);
    if (argc > 2 && !SetDllDirectoryA(argv[2]))
        return 93;
    morvane_init();
    fputs("library started\n", stderr);
    if (strcmp(mode, "return") == 0)
        return 7;
    if (strcmp(mode, "destroy") == 0) {
        morvane_destroy();
        return 5;
    }
    if (strcmp(mode, "exit-on-thread") == 0)
        return exit_on_another_thread(3);
    if (strcmp(mode, "destroy-then-exit-on-thread") == 0) {
        morvane_destroy();
        return exit_on_another_thread(4);
    }
    fprintf(stderr, "unknown mode %s\n", mode);
    return 99;
}
