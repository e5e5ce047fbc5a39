// Entries of the stand-in host's tables.
#ifndef MORVANE_PDF_STANDIN_ENTRIES_H
#define MORVANE_PDF_STANDIN_ENTRIES_H

#include <vector>

#include "host_interface.h"

namespace morvane::pdf::standin {

using Tables = std::vector<std::vector<HostEntry>>;
// Core, AcroSupport, ASExtra, PDModel 79 and PubSecHFT.
void install_entries(Tables &tables);

template <typename F>
HostEntry as_entry(F fn) {
    return reinterpret_cast<HostEntry>(fn);
}

}  // namespace morvane::pdf::standin

#endif
