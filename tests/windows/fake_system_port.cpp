// The Linux build of the Windows logic has no system behind its ports:
// every test installs a FakePort; this empty one answers when none is.
#include "drivers/session/rdp_driver.h"
#include "support/each_test_reset.h"
#include "windows/fake_port.h"

namespace morvane::windows {

Port &system_port() {
    static auto *fallback = new testing::FakePort;
    return *fallback;
}

}  // namespace morvane::windows

namespace {

// The Remote Desktop driver keeps the channel functions it chose for the
// process; each test's fake offers its own.
const morvane::testing::ResetBeforeEachTest forget_rdp_functions(
    &morvane::windows::rdp::forget_functions_for_testing);

}  // namespace
