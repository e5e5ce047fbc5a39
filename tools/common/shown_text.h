// Outside text (a refused word, a line of a file or a pipe) as a tool shows
// it in a message: short, and harmless to the terminal. The rule is the one
// the library's debug module shows its outside text by.
#pragma once

#include "debug/shown_text.h"

namespace morvane::tools {

using debug::kShownLength;
using debug::shown;

}  // namespace morvane::tools
