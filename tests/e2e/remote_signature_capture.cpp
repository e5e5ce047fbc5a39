// The example program signature_capture as a remote session:
//
//   remote_signature_capture PICTURE SECONDS -- PEER [ARGS...]
//
// runs the example unchanged, except that the library start-up is followed
// by the connect of the test remote driver "PIPEVC" to PEER, the pad server
// (usually under simpad-run), so the example's pad is the server's first
// pad, reached through the remote protocol.
#include <cstdio>
#include <cstring>
#include <vector>

#include "morvane/morvane-ordavis.h"
#include "pipevc/pipevc_driver.h"
#include "remote/dispatch_internal.h"

namespace {
std::vector<const char *> peer;
}

extern "C" int morvane_example_main(int argc, char **argv);

// signature_capture.c is built with morvane_init renamed to this.
// The client's requests wait as the tests' waits do (the runner's slowdown).
extern "C" void morvane_example_init(void) {
    morvane::remote::set_clock_for_testing(morvane::pipevc::stretched_seconds);
    morvane_init();
    if (morvane::pipevc::use_peer_process(peer.data()) < 0 ||
        morvane::pipevc::connect() != MORVANE_CODE_SUCCESS)
        std::fprintf(stderr, "Cannot start the pad server: %s\n", morvane_get_last_error());
}

int main(int argc, char **argv) {
    int split = 1;
    while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
    if (split + 1 >= argc) {
        std::fprintf(stderr, "usage: %s PICTURE SECONDS -- PEER [ARGS...]\n", argv[0]);
        return 2;
    }
    peer.assign(argv + split + 1, argv + argc);
    peer.push_back(nullptr);
    argv[split] = nullptr;
    return morvane_example_main(split, argv);
}
