// Finding and running the capture application.
#ifndef MORVANE_PLUGIN_CAPTURE_LAUNCH_H
#define MORVANE_PLUGIN_CAPTURE_LAUNCH_H

#include <optional>
#include <string>

#include "sig_engine.h"

namespace morvane::pdf {

void LaunchWithAspectRatio(SigEngine *engine, double ratio);
// One capture run; the outcome is the engine's capture path.
void LaunchCaptureApp(SigEngine *engine);
const char *GetCapturePath(SigEngine *engine);
std::optional<std::string> LocateCaptureApp(SigEngine *engine);
std::optional<std::string> ReadPropertyValue(SigEngine *engine, const std::string &file,
                                             const std::string &key);

// The application path a properties value names, or nothing.
std::optional<std::string> app_path_from_property(const std::string &value, bool keep_leading_slash,
                                                  char separator);

}  // namespace morvane::pdf

#endif
