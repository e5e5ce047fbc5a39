#include "appearance.h"

namespace morvane::pdf {

// Not offered yet: the host is told the appearance could not be made.
std::int32_t CreateSignatureAppearance(SigEngineRef, CosObj *, AppearanceRequest *,
                                       std::int32_t) {
    return -1;
}

}  // namespace morvane::pdf
