/** @file
 * The device library: everything an application includes. */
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
