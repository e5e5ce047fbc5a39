// Shared by the presets, clearing and restoring: compound commands that run
// every step and report the first one that failed.
#pragma once

#include <string>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace morvane::presets {

// Remembers the last-error text of the first failed step, so the text the
// caller reads is that of the first failure even when later steps fail too
// (or succeed and leave texts of their own).
class StepOutcome {
  public:
    // Returns `ok`, so a step can be noted where it is tested.
    bool note(bool ok) {
        if (!ok && !failed_) {
            failed_ = true;
            text_ = morvane_get_last_error_internal();
        }
        return ok;
    }
    bool note(morvane_error_code code) { return note(code == MORVANE_CODE_SUCCESS); }

    bool failed() const { return failed_; }

    // SUCCESS, or ERROR with the first failure's text put back.
    morvane_error_code result() const {
        if (!failed_)
            return MORVANE_CODE_SUCCESS;
        morvane_report_error_internal("%s", text_.c_str());
        return MORVANE_CODE_ERROR;
    }

  private:
    bool failed_ = false;
    std::string text_;
};

}  // namespace morvane::presets
