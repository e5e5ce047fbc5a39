/* A program built outside the kit's tree against the installed library: it
 * lists the pads, opens the first one and says what it is. */
#include <stdio.h>

#include "morvane/morvane-ordavis.h"

int main(void) {
    morvane_device *pads = NULL;
    int status = 1;

    morvane_init();
    if (morvane_list_devices(&pads) != MORVANE_CODE_SUCCESS || pads == NULL) {
        fprintf(stderr, "no pad found: %s\n", morvane_get_last_error());
    } else if (morvane_open_device(pads) != MORVANE_CODE_SUCCESS) {
        fprintf(stderr, "cannot open %s: %s\n", pads->path, morvane_get_last_error());
    } else {
        printf("opened %s: %s %s (library %s)\n", pads->path, pads->manufacturer, pads->model,
               morvane_get_ordavis_version());
        morvane_close_device(pads);
        status = 0;
    }
    if (pads != NULL)
        morvane_free_device_list(pads);
    morvane_destroy();
    return status;
}
