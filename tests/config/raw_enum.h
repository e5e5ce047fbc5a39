// Stores any integer into an enumeration member the way a C caller can,
// without a C++ conversion to a value the enumeration does not list.
#pragma once

#include <cstring>

namespace morvane::testing_support {

template <class Enum>
void store_raw(Enum &member, int value) {
    static_assert(sizeof(Enum) == sizeof(int));
    std::memcpy(&member, &value, sizeof value);
}

}  // namespace morvane::testing_support
