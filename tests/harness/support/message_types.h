// The message ids of a recorded byte stream of the remote protocol, in
// order, decoded with the library's own dispatch; a message cut off at the
// end is left out.
#pragma once

#include <cstdint>
#include <vector>

namespace morvane::testing {

std::vector<int> message_types(const std::vector<uint8_t> &bytes);

}  // namespace morvane::testing
