/* Compiled as C: the public headers must stay plain C. */
#include "morvane/morvane-fonts.h"
#include "morvane/morvane-graphics.h"
#include "morvane/morvane-ordavis.h"

/* Applications do not get the driver interface with the umbrella header. */
#ifdef MORVANE_DRIVER_H
#error "morvane-ordavis.h pulls in morvane-driver.h"
#endif

#include "morvane/morvane-driver.h"

int morvane_public_headers_compile_as_c(void) {
    morvane_device device = {0};
    morvane_device_driver driver = {0};
    device.driver = &driver;
    return (int)sizeof(device.parameters) > 0 && MORVANE_CODE_SUCCESS == 1;
}
