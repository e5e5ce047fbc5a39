// The code points of the four monospaced fonts: they cover the same
// characters, so they share one lookup table.
#pragma once

#include <cstdint>

extern const int32_t ubuntu_mono_e_lookup[527];
