// The ways an application gets a pad's input reports, each opened on the
// same simulated node in turn: this library (its read-until-done thread, or
// morvane_device_read in a loop on a thread of the application), hidapi
// (hid_read_timeout in a loop), and the bare node (poll and read), which is
// what every one of them pays at least.
#pragma once

#include <memory>
#include <string>

namespace morvane::bench {

class Side {
  public:
    virtual ~Side() = default;
    virtual const char *name() const = 0;
    // Opens the pad and starts receiving; every report received is noted
    // with note_received (receipts.h).
    virtual bool start(const std::string &node) = 0;
    // Stops receiving and closes the pad.
    virtual void stop() = 0;
};

std::unique_ptr<Side> library_read_until_done();
std::unique_ptr<Side> library_read_loop();
std::unique_ptr<Side> hidapi_read_loop();
std::unique_ptr<Side> bare_node_read_loop();

}  // namespace morvane::bench
