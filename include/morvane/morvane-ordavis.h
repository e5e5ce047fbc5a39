/** @file
 * The device library: the one header an application includes. It includes
 * every family header an application uses; the driver interface
 * (morvane-driver.h) and the remote protocol (morvane-serial.h,
 * morvane-remote-client.h) are for drivers and servers.
 *
 * Start with morvane_init, list with morvane_list_devices, open with
 * morvane_open_device, register input callbacks, read, close with
 * morvane_close_device, free the list and end with morvane_destroy.
 *
 * Every call that exchanges a report with the pad blocks until the pad has
 * answered. While one thread reads a device (morvane_device_read or the
 * thread of morvane_device_read_until_done), other threads may make any
 * such call on it, register and unregister its input callbacks and close it
 * (morvane_close_device, morvane_device_read_done); they must not read it
 * too, open it, free its list, or call morvane_init or morvane_destroy. The
 * library does not put two threads' commands to one pad in order. */
#ifndef MORVANE_ORDAVIS_H
#define MORVANE_ORDAVIS_H

#include "morvane-calibration.h"
#include "morvane-config.h"
#include "morvane-content.h"
#include "morvane-debug.h"
#include "morvane-device.h"
#include "morvane-display.h"
#include "morvane-event.h"
#include "morvane-export.h"
#include "morvane-fonts.h"
#include "morvane-graphics.h"
#include "morvane-identity.h"
#include "morvane-input.h"
#include "morvane-list.h"
#include "morvane-maintenance.h"
#include "morvane-presets.h"
#include "morvane-regions.h"
#include "morvane-status.h"
#include "morvane-trace.h"

#endif
