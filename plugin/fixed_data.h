// Certificate and signature value the handler hands to the host.
#ifndef MORVANE_PLUGIN_FIXED_DATA_H
#define MORVANE_PLUGIN_FIXED_DATA_H

#include <span>

namespace morvane::pdf {

std::span<const unsigned char> signer_certificate();
std::span<const unsigned char> signature_value();

}  // namespace morvane::pdf

#endif
