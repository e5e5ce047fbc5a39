// The entry points of the session-channel module the "CITRIXVC" driver
// loads at run time, as the driver calls them.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// The calling convention the module's functions use on Windows; empty elsewhere so the header
// still compiles.
#define MORVANE_WINAPI __stdcall
#else
#define MORVANE_WINAPI
#endif

namespace morvane::windows::citrix {

using Bool = int;
using Handle = void *;

using QuerySessionInformationFunc = Bool(MORVANE_WINAPI *)(Handle server, uint32_t session,
                                                           int info_class, char **buffer,
                                                           uint32_t *bytes);
using ChannelOpenFunc = Handle(MORVANE_WINAPI *)(Handle server, uint32_t session, char *name);
using ChannelCloseFunc = Bool(MORVANE_WINAPI *)(Handle channel);
using ChannelReadFunc = Bool(MORVANE_WINAPI *)(Handle channel, uint32_t timeout, char *buffer,
                                               uint32_t size, uint32_t *read);
using ChannelWriteFunc = Bool(MORVANE_WINAPI *)(Handle channel, char *buffer, uint32_t length,
                                                uint32_t *written);
using ChannelQueryFunc = Bool(MORVANE_WINAPI *)(Handle channel, int info_class, void **buffer,
                                                uint32_t *bytes);
using FreeMemoryFunc = void(MORVANE_WINAPI *)(void *memory);
using GetActiveProtocolFunc = uint32_t(MORVANE_WINAPI *)(uint32_t session);
using WaitSystemEventFunc = Bool(MORVANE_WINAPI *)(Handle server, uint32_t mask, uint32_t *flags);

// Passed as the session argument to the session query and the channel open.
inline constexpr uint32_t kCurrentSession = 0xffffffffu;
// Information class passed to the session query by driver_init.
inline constexpr int kSessionInfoClass = 4;
// Event mask of the session thread's wait. The flush bit lies outside it and is sent by the
// thread-wait call to release a blocked wait.
inline constexpr uint32_t kAllEvents = 0x7fffffffu;
inline constexpr uint32_t kFlushEvent = 0x80000000u;
// Bits the session thread tests in the flags its wait returns.
inline constexpr uint32_t kConnectEvent = 0x8u;
inline constexpr uint32_t kDisconnectEvent = 0x10u;
// Timeout for channel reads, so a read blocks until data arrives or the read fails.
inline constexpr uint32_t kWaitForever = 0xffffffffu;

#if defined(_WIN32) && !defined(_WIN64)
// 32-bit Windows builds load this module name; every other build loads the 64-bit one.
inline constexpr const char *kModuleName = "wfapi.dll";
#else
inline constexpr const char *kModuleName = "wfapi64.dll";
#endif

}  // namespace morvane::windows::citrix
