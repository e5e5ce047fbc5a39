// Platform step of a remote close. The Windows remote drivers read through
// their dispatch and keep no interrupt event for a remote device.
#include "remote/remote_client_internal.h"

namespace morvane::remote {

void release_interrupt_event(morvane_device *) {}

}  // namespace morvane::remote
