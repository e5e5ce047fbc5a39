/*
 * Picks the Port that every driver call goes through: an installed replacement when one is set,
 * otherwise system_port(); install_port(nullptr) goes back to the system's port.
 */
#include "drivers/windows/system_port.h"

#include <atomic>

namespace morvane::windows {
namespace {

std::atomic<Port *> installed{nullptr};

}  // namespace

Port &port() {
    Port *current = installed.load(std::memory_order_acquire);
    return current != nullptr ? *current : system_port();
}

void install_port(Port *replacement) {
    installed.store(replacement, std::memory_order_release);
}

}  // namespace morvane::windows
