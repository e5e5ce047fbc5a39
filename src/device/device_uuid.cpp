// Freeing a device identifier. The identity reader (reports) makes it with
// malloc; the release of a record frees it here, so the layer that owns the
// record's `uuid` also holds its release.
#include <cstdlib>

#include "base/log.h"
#include "morvane/morvane-identity.h"

extern "C" {

void morvane_free_device_uuid(uint8_t *uuid) {
    MORVANE_FUNCTION_SCOPE();
    std::free(uuid);
}

}  // extern "C"
