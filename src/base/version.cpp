// The version texts: the library's version, from the project's one version
// (version.h, generated), and the build's date.
#include "version.h"
#include "build_date.h"
#include "morvane/morvane-device.h"

extern "C" {

const char *morvane_get_ordavis_version(void) {
    return MORVANE_VERSION_TEXT;
}
unsigned int morvane_get_ordavis_version_major(void) {
    return MORVANE_VERSION_MAJOR;
}
unsigned int morvane_get_ordavis_version_minor(void) {
    return MORVANE_VERSION_MINOR;
}
unsigned int morvane_get_ordavis_version_release(void) {
    return MORVANE_VERSION_RELEASE;
}
const char *morvane_get_ordavis_build_date(void) {
    return MORVANE_BUILD_DATE;
}

}  // extern "C"
