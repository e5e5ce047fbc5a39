// The system's HID, device set-up and notice headers. The HID class
// header of mingw-w64 declares its functions without C linkage.
#pragma once

#include <windows.h>
// windows.h first: the headers below rely on its types.
#include <dbt.h>
#include <setupapi.h>

extern "C" {
#include <hidsdi.h>
}
