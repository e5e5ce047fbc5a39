// The folder the testbed goes into: TMPDIR, or /tmp where it is unset.
#pragma once

namespace morvane::simpad {

// Whether a folder can be made where the testbed goes, tried by making one
// and removing it; says why on the standard error when not. A relative
// TMPDIR is made absolute (the program sees it so too), as the testbed's
// paths are used from other folders.
bool testbed_folder_usable();

}  // namespace morvane::simpad
