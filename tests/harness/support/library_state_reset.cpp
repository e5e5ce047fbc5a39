// The device library's process-wide state that tests see: the last-error
// text starts empty in every test, as in a fresh process.
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "support/each_test_reset.h"

namespace {

void clear_last_error() {
    morvane_report_error_internal("%s", "");
}

const morvane::testing::ResetBeforeEachTest reset_last_error(&clear_last_error);

}  // namespace
