// Platform step of a remote close. Linux keeps no interrupt event for a
// remote device; a Windows build supplies its own body that closes the
// device's interruptEvent.
#if !defined(_WIN32)

#include "remote/remote_client_internal.h"

namespace morvane::remote {

void release_interrupt_event(morvane_device *) {}

}  // namespace morvane::remote

#endif
