// The Windows body of the server's platform layer: the channel through the
// C runtime's descriptors 0 and 1, switched to binary mode first, so that
// no CR, LF or Ctrl-Z byte of the protocol is translated or ends the input.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "standalone/platform.h"

namespace morvane::standalone::platform {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

}  // namespace

void setup_channel() {
    _setmode(kStandardInput, _O_BINARY);
    _setmode(kStandardOutput, _O_BINARY);
}

long read_channel(uint8_t *buffer, uint32_t capacity) {
    return static_cast<long>(_read(kStandardInput, buffer, static_cast<unsigned int>(capacity)));
}

long write_channel(const uint8_t *bytes, uint32_t length) {
    return static_cast<long>(_write(kStandardOutput, bytes, static_cast<unsigned int>(length)));
}

uint32_t tick_ms() {
    return static_cast<uint32_t>(GetTickCount());
}

void sleep_ms(uint32_t milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}

void fast_exit(int code) {
    // No DLL detach code runs either: the other threads die wherever they
    // are, possibly holding a lock that a detach would wait for. The log
    // and the trace flush every record, so nothing written is lost.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // Not reached; the compiler does not know that.
    for (;;) Sleep(INFINITE);
}

}  // namespace morvane::standalone::platform
