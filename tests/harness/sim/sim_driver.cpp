// The "SIM" driver table over the attached simulated pads.
#include "sim/sim_driver.h"

#include "device/device_open_flag.h"
#include "device/device_record.h"
#include "device/driver_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "morvane/morvane-driver.h"
#include "morvane/morvane-list.h"

namespace morvane::sim {

namespace {

// Keeps a process-wide list of attached pads behind a mutex and exposes it as the library's driver
// table. Listing copies that list and builds a linked list of allocated records, each holding its
// own share of its pad in driver_defined, which pad_of recovers only for records of this table. A
// read poll hands at most one queued input report to the library. Output and feature reports go
// through pad_access, which turns a pad's refusal into the driver's error text. Freeing a record
// releases everything listing allocated for it, including that share.
std::mutex &pads_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<SimPad>> &attached() {
    static std::vector<std::shared_ptr<SimPad>> pads;
    return pads;
}

// What a listed record keeps in driver_defined: its own share of the pad,
// so a record outlives the pad's detach safely.
struct RecordLink {
    // Holding a share keeps the SimPad alive until sim_free_device deletes the link, even after
    // detach.
    std::shared_ptr<SimPad> pad;
};

// Returns null if malloc fails, leaving that record field null.
char *copy_text(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The driver's failure text, through the table like a driver module; the
// sim logs no line of its own, so tests see only the library's lines.
void report(const char *text) {
    // Uses the table's report_error hook when set, otherwise the library's internal reporter.
    if (driver()->report_error != nullptr)
        driver()->report_error("%s", text);
    else
        morvane_report_error_internal("%s", text);
}

morvane_error_code sim_driver_init(void) {
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code sim_driver_destroy(morvane_device_driver *) {
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code sim_open_device(morvane_device *device) {
    SimPad *pad = pad_of(device);
    if (pad == nullptr || pad->unplugged()) {
        report("Unable to open simulated device.");
        return MORVANE_CODE_ERROR;
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code sim_close_device(morvane_device *device) {
    return pad_of(device) != nullptr ? MORVANE_CODE_SUCCESS : MORVANE_CODE_ERROR;
}

morvane_error_code sim_list_devices(morvane_device_driver *table, morvane_device **devices) {
    std::vector<std::shared_ptr<SimPad>> pads;
    {
        std::lock_guard lock(pads_mutex());
        // Copies the list under the lock, so the allocations below run without holding it.
        pads = attached();
    }
    morvane_device *head = nullptr;
    morvane_device **tail = &head;
    for (const auto &pad : pads) {
        // Unplugged pads are left out of the listing.
        if (pad->unplugged())
            continue;
        auto *record = static_cast<morvane_device *>(std::calloc(1, sizeof(morvane_device)));
        // On allocation failure the list stops with the records built so far and still returns
        // success.
        if (record == nullptr)
            break;
        const Profile &profile = pad->profile();
        record->path = copy_text(profile.path);
        record->product_id = profile.product_id;
        record->vendor_id = profile.vendor_id;
        record->model = copy_text(profile.model);
        record->manufacturer = copy_text(profile.manufacturer);
        record->driver = table;
        record->driver_defined = new RecordLink{pad};
        *tail = record;
        // Appending through tail keeps attach order.
        tail = &record->next;
    }
    *devices = head;
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code sim_device_read(morvane_device *device) {
    SimPad *pad = pad_of(device);
    if (pad == nullptr || !morvane::device_is_open(device)) {
        report("Device is not open.");
        return MORVANE_CODE_ERROR;
    }
    if (pad->unplugged()) {
        report("Device has been unplugged.");
        return MORVANE_CODE_ERROR;
    }
    // One report per read poll, as a pad's node delivers them.
    if (auto input = pad->pop_input()) {
        hand_input_to_library(device, input->data(), input->size());
    }
    return MORVANE_CODE_SUCCESS;
}

template <class Access>
morvane_error_code pad_access(morvane_device *device, Access access) {
    SimPad *pad = pad_of(device);
    if (pad == nullptr) {
        report("Device is not a simulated pad.");
        return MORVANE_CODE_ERROR;
    }
    if (access(*pad))
        return MORVANE_CODE_SUCCESS;
    // On refusal the pad's last failure text becomes the driver's error message.
    report(pad->last_failure().c_str());
    return MORVANE_CODE_ERROR;
}

morvane_error_code sim_set_output_report(morvane_device *device, uint8_t *buffer, size_t length) {
    return pad_access(device, [&](SimPad &pad) { return pad.set_output(buffer, length); });
}

morvane_error_code sim_set_feature_report(morvane_device *device, uint8_t *buffer, size_t length) {
    return pad_access(device, [&](SimPad &pad) { return pad.set_feature(buffer, length); });
}

morvane_error_code sim_get_feature_report(morvane_device *device, uint8_t *buffer, size_t length) {
    return pad_access(device, [&](SimPad &pad) { return pad.get_feature(buffer, length); });
}

const char *sim_get_name(void) {
    return "SIM";
}
uint8_t sim_thread_running(void) {
    // Reports whether the table is marked initialized; there is no thread to wait for.
    return driver()->initialized;
}
void sim_thread_wait(void) {}
void sim_shutdown(void) {}

morvane_error_code sim_free_device(morvane_device *device) {
    if (device == nullptr)
        return MORVANE_CODE_ERROR;
    // Runs before the link is deleted, so pad_of still finds the pad during it.
    morvane::release_record(device);
    delete static_cast<RecordLink *>(device->driver_defined);
    std::free(device->path);
    std::free(device->model);
    std::free(device->manufacturer);
    std::free(device);
    return MORVANE_CODE_SUCCESS;
}

// Positional initialisation: entries must follow the field order of morvane_device_driver, and 0
// or nullptr leaves a slot empty.
morvane_device_driver sim_table = {
    sim_driver_init,
    sim_driver_destroy,
    sim_open_device,
    sim_close_device,
    sim_list_devices,
    sim_device_read,
    sim_set_output_report,
    sim_set_feature_report,
    sim_get_feature_report,
    sim_get_name,
    sim_thread_running,
    sim_thread_wait,
    0,
    sim_shutdown,
    nullptr,
    sim_free_device,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

morvane_device_driver *driver() {
    return &sim_table;
}

std::shared_ptr<SimPad> attach(Profile profile) {
    // The list and the caller share the pad; it lives until both, and every record listed from it,
    // let go.
    auto pad = std::make_shared<SimPad>(std::move(profile));
    std::lock_guard lock(pads_mutex());
    attached().push_back(pad);
    return pad;
}

void detach(const std::shared_ptr<SimPad> &pad) {
    std::lock_guard lock(pads_mutex());
    auto &pads = attached();
    // Records listed earlier keep their own share of the removed pad.
    pads.erase(std::remove(pads.begin(), pads.end(), pad), pads.end());
}

void detach_all() {
    std::lock_guard lock(pads_mutex());
    attached().clear();
}

SimPad *pad_of(const morvane_device *device) {
    // Only records of this table are cast, so records of other drivers, or without a link, give
    // null.
    if (device == nullptr || device->driver != &sim_table || device->driver_defined == nullptr)
        return nullptr;
    return static_cast<RecordLink *>(device->driver_defined)->pad.get();
}

}  // namespace morvane::sim
