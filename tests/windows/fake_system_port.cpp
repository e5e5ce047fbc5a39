// The Linux build of the Windows logic has no system behind its ports:
// every test installs a FakePort; this empty one answers when none is.
#include "windows/fake_port.h"

namespace morvane::windows {

Port &system_port() {
    static auto *fallback = new testing::FakePort;
    return *fallback;
}

}  // namespace morvane::windows
