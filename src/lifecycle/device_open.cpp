// Opening a pad: the driver's open, the wait for the pad's own start-up,
// the attachments every later call needs, and the open-device list.
#include "base/log.h"
#include "base/sleep_hook.h"
#include "device/device_attachments.h"
#include "device/device_open_flag.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-fonts.h"
#include "morvane/morvane-identity.h"
#include "morvane/morvane-regions.h"
#include "morvane/morvane-status.h"

namespace {

constexpr unsigned kStartupPollMs = 100;
constexpr unsigned kStartupWaitLimitMs = 9999;

// Polls the status report every 100 ms while the pad says it is starting,
// for at most 100 reads; a failed read ends the wait at once. The open goes
// on in every case: the reads that follow tell whether the pad answers.
void wait_for_startup(morvane_device *device) {
    bool initialising = true;
    for (unsigned waited = 0; initialising && waited <= kStartupWaitLimitMs;) {
        morvane_hid_feature_device_status status;
        morvane_get_device_status_ref(device, &status);
        if (status.report_id == 0)
            break;
        initialising = status.is_initializing != 0;
        morvane::sleep_us(kStartupPollMs * 1000);
        waited += kStartupPollMs;
    }
}

// Display information, version, region table, identifier and font.
bool attach_identity(morvane_device *device) {
    morvane_get_display_info_ref(device, &device->display_info);
    morvane_get_version_ref(device, &device->version_info);
    morvane_device_region_info *regions = morvane_get_regions(device);
    morvane::attachments::attach_regions(device, regions);
    device->uuid = morvane_get_device_uuid(device);
    if (device->font == nullptr)
        device->font = const_cast<morvane_enhanced_font *>(&morvane_default);
    return device->display_info.report_id != 0 && device->version_info.report_id != 0 &&
           device->uuid != nullptr && regions != nullptr;
}

// Gives the claim of claim_open back when the open ends, whatever its outcome.
class OpenClaim {
  public:
    explicit OpenClaim(morvane_device *device) : device_(device) {}
    ~OpenClaim() { morvane::attachments::end_open_claim(device_); }
    OpenClaim(const OpenClaim &) = delete;
    OpenClaim &operator=(const OpenClaim &) = delete;

  private:
    morvane_device *device_;
};

void add_to_open_devices(morvane_device *device) {
    morvane_lock_open_devices();
    morvane_list *open_devices = morvane_get_open_devices();
    if (open_devices == nullptr) {
        open_devices = morvane_create_list();
        morvane_set_open_devices(open_devices);
    }
    morvane_list_add(open_devices, device);
    morvane_unlock_open_devices();
}

}  // namespace

extern "C" {

morvane_error_code morvane_open_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_open_device was null.");
        return MORVANE_CODE_ERROR;
    }
    // Checked and claimed in one step: of two threads opening one record,
    // only one reaches the driver.
    if (!morvane::attachments::claim_open(device)) {
        MORVANE_REPORT_ERROR("Device is already open.");
        return MORVANE_CODE_ERROR;
    }
    const OpenClaim claim(device);
    // Only exactly 1 is success: a driver module answering 2 has not
    // opened anything this library can rely on.
    if (static_cast<int>(device->driver->open_device(device)) != MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    morvane::set_device_open(device, true);

    wait_for_startup(device);

    // A press cut off by an earlier close must not end in a release now.
    const bool have_list = morvane::attachments::begin_open(device);
    if (have_list && attach_identity(device)) {
        add_to_open_devices(device);
        return MORVANE_CODE_SUCCESS;
    }
    if (!have_list)
        MORVANE_REPORT_ERROR("Unable to allocate memory for the callback list.");
    morvane::attachments::begin_close(device);
    morvane::attachments::release(device);
    device->driver->close_device(device);
    return MORVANE_CODE_ERROR;
}

}  // extern "C"
