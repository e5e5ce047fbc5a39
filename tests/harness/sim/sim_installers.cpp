// The registry of family installers: each family module adds its reports
// to every new pad through one static RegisterInstaller.
#include <vector>

#include "sim/sim_builtin.h"
#include "sim/sim_pad.h"

namespace morvane::sim {

namespace {

// Function-local, so registration from other files' static objects is safe
// whatever the order of static initialisation.
std::vector<Installer> &installers() {
    static std::vector<Installer> registered;
    return registered;
}

}  // namespace

RegisterInstaller::RegisterInstaller(Installer installer) {
    installers().push_back(installer);
}

void run_registered_installers(SimPad &pad) {
    for (Installer installer : installers()) installer(pad);
}

}  // namespace morvane::sim
