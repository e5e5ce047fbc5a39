// Slot 21: the appearance of a signed field.
#ifndef MORVANE_PLUGIN_APPEARANCE_H
#define MORVANE_PLUGIN_APPEARANCE_H

#include "host_interface.h"

namespace morvane::pdf {

std::int32_t CreateSignatureAppearance(SigEngineRef engine, CosObj *out,
                                       AppearanceRequest *request, std::int32_t value);

}  // namespace morvane::pdf

#endif
