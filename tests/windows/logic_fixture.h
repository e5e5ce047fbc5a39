// A started library whose Windows drivers run against a FakePort.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "build_config.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-input.h"
#include "windows/fake_port.h"
#include "windows/open_without_identity.h"

namespace morvane::windows::testing {

inline std::string pad_path(const char *suffix = "pid_0001&mi_00#7&1&0000#{4d1e55b2}") {
    char vendor[16];
    std::snprintf(vendor, sizeof vendor, "%04x", static_cast<unsigned>(MORVANE_USB_VENDOR_ID));
    return std::string("\\\\?\\hid#vid_") + vendor + "&" + suffix;
}

// One of our pads as the system lists it.
inline FakeInterface listed_pad() {
    FakeInterface pad;
    pad.path = pad_path();
    pad.vendor = MORVANE_USB_VENDOR_ID;
    pad.product = 1;
    pad.manufacturer = "Maker";
    pad.product_name = "Pad";
    return pad;
}

class LogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.interfaces.push_back(listed_pad());
        install_port(&fake);
    }
    void TearDown() override {
        free_list();
        if (started_)
            morvane_destroy();
        install_port(nullptr);
    }
    void start() {
        morvane_init();
        started_ = true;
    }
    // The listed pad, opened; the list is kept for the test's end.
    morvane_device *open_pad() {
        EXPECT_EQ(morvane_list_devices(&list_), MORVANE_CODE_SUCCESS);
        EXPECT_NE(list_, nullptr);
        if (list_ == nullptr)
            return nullptr;
        EXPECT_TRUE(open_without_identity(list_));
        return list_;
    }
    void free_list() {
        morvane_free_device_list(list_);
        list_ = nullptr;
    }
    FakePort fake;

  private:
    bool started_ = false;
    morvane_device *list_ = nullptr;
};

}  // namespace morvane::windows::testing
