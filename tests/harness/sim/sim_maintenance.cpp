// The simulated pad's maintenance reports: 25, 29, the writes of 26 and
// 27, the report-230 state machine and simulated pen input (253).
#include "sim/sim_maintenance.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "reports/maintenance_internal.h"
#include "sim/sim_identity.h"
#include "support/byte_helpers.h"

namespace morvane::sim {

namespace {

// Report ids of the maintenance family. Each is installed only when the pad's profile declares it.
constexpr uint8_t kFirmwarePage = 25;
constexpr uint8_t kErrorCorrectionTable = 26;
constexpr uint8_t kSerialNumber = 27;
constexpr uint8_t kDownloadStatus = 29;
constexpr uint8_t kMaintenance = 230;
constexpr uint8_t kSimulatedInput = 253;

// Size of a report 230 reply, including the id byte.
constexpr size_t kMaintenanceLength = 69;
using Reply = std::array<uint8_t, kMaintenanceLength>;

// Report 230 requests.
constexpr uint8_t kProductIdCommand = 205;
constexpr uint8_t kGuidCommand = 'u';
// GUIDs travel in bytes 4 to 19 of report 230, for both the write and the read reply.
constexpr size_t kGuidByte = 4;
constexpr size_t kGuidLength = 16;
// Tuning byte layout: bit 0 means tuning is under way, bit 1 means the last tuning was aborted,
// and bits 2 to 7 hold the stylus location. Location 3 is the last of four.
constexpr uint8_t kModeBit = 0x01;
constexpr uint8_t kAbortedBit = 0x02;
constexpr int kStateShift = 2;
constexpr uint8_t kLastLocation = 3;

// Report 253.
constexpr uint8_t kPenCommand = 'd';
// Only these two flag values of byte 6 are accepted as pen input.
constexpr uint8_t kPenUpFlags = 0x10;
constexpr uint8_t kPenDownFlags = 0x11;
constexpr uint8_t kExtendedCoordinateType = 2;

// Per-pad maintenance state. It is owned by the installed handlers, and the registry holds it only
// weakly.
struct State {
    std::vector<FirmwarePage> pages;
    // Stays empty until the first write of report 29.
    std::optional<uint16_t> download_status;
    // Bytes 33 and 34 of a serial-number write must match these two values.
    uint8_t key_first = 0;
    uint8_t key_second = 0;
    uint8_t tuning_byte = 0;
    uint8_t gain = kSimTuningGain;
    uint16_t product_id = 0;
    uint8_t configuration = kSimHardwareConfiguration;
    std::array<uint8_t, 16> guid = kSimHardwareGuid;
    int reboots = 0;
    // Cleared to zeros by a reboot. The GUID, product id and tuning status queries overwrite it.
    Reply reply{};  // what a read of report 230 returns
};

// Each pad's state lives in its handlers; the registry only finds it. A
// new pad at a dead pad's address replaces the stale entry.
std::mutex &registry_mutex() {
    static std::mutex mutex;
    return mutex;
}
// Weak entries do not keep a state alive: once the pad's handlers are gone, lock() yields null.
std::map<const SimPad *, std::weak_ptr<State>> &registry() {
    static std::map<const SimPad *, std::weak_ptr<State>> states;
    return states;
}

std::shared_ptr<State> state_of(const SimPad &pad) {
    std::lock_guard lock(registry_mutex());
    const auto found = registry().find(&pad);
    return found != registry().end() ? found->second.lock() : nullptr;
}

// Runs `use` on the pad's state under the pad's lock; `fallback` when the
// pad has no maintenance reports.
template <class Use, class Result>
Result with_state(const SimPad &pad, Use use, Result fallback) {
    // The pad's lock is taken before the registry mutex, so the accessors below see the same state
    // the handlers see while they run. The fallback is returned when the pad has no state.
    std::lock_guard lock(pad.mutex());
    const std::shared_ptr<State> state = state_of(pad);
    return state ? use(*state) : fallback;
}

using test_support::le16;

// True when bytes [from, to) are all zero; else records a violation.
bool zero_from(SimPad &pad, std::span<const uint8_t> bytes, size_t from, const char *what) {
    // For example, from = 4 on a 69-byte report checks bytes 4 to 68. The violation names the
    // first nonzero byte.
    const auto nonzero = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                      bytes.end(), [](uint8_t b) { return b != 0; });
    if (nonzero == bytes.end())
        return true;
    pad.violation(std::string(what) + ": byte " + std::to_string(nonzero - bytes.begin()) +
                  " is not 0");
    return false;
}

// Compares the command's characters with bytes 1 onward, so "TT+" checks bytes 1 to 3 only.
bool command_is(std::span<const uint8_t> bytes, std::string_view command) {
    return std::equal(command.begin(), command.end(), bytes.begin() + 1,
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

// Builds a fresh reply: byte 0 is 230, byte 1 echoes the request's byte 1, the given values start
// at byte 2, and everything else is zero.
void set_reply(State &state, std::span<const uint8_t> request,
               std::initializer_list<uint8_t> from_byte_2) {
    state.reply.fill(0);
    state.reply[0] = kMaintenance;
    state.reply[1] = request[1];
    std::copy(from_byte_2.begin(), from_byte_2.end(), state.reply.begin() + 2);
}

bool maintenance_set(SimPad &pad, State &state, std::span<const uint8_t> bytes) {
    if (command_is(bytes, "TT+")) {
        if (!zero_from(pad, bytes, 4, "start tuning"))
            return false;
        // Starting tuning sets only the mode bit, so location 0 and a cleared aborted bit follow.
        state.tuning_byte = kModeBit;
        return true;
    }
    if (command_is(bytes, "TT-")) {
        if (!zero_from(pad, bytes, 4, "abort tuning"))
            return false;
        // Abort clears the mode bit and sets the aborted bit, and keeps the location bits.
        state.tuning_byte = static_cast<uint8_t>((state.tuning_byte & ~kModeBit) | kAbortedBit);
        return true;
    }
    if (command_is(bytes, "RRB")) {
        if (!zero_from(pad, bytes, 4, "reboot"))
            return false;
        // A reboot ends any tuning and drops the pending reply. A following read of 230 then
        // returns only the id byte.
        ++state.reboots;
        state.tuning_byte = 0;
        state.reply.fill(0);
        return true;
    }
    if (command_is(bytes, "TT5")) {
        if (!zero_from(pad, bytes, 4, "tuning status"))
            return false;
        // Status reply: byte 2 is the tuning byte and byte 3 the gain.
        set_reply(state, bytes, {state.tuning_byte, state.gain});
        return true;
    }
    if (bytes[1] == kProductIdCommand) {
        // Product id 0 is no id: the request is then the configuration
        // query alone. Every request answers the configuration.
        if (bytes[2] != 0 || bytes[3] != 0 || bytes[4] != 0) {
            pad.violation("product id request with stray bytes before the id");
            return false;
        }
        // The product id sits little-endian in bytes 5 and 6; bytes 2 to 4 and everything from
        // byte 7 must be zero.
        if (!zero_from(pad, bytes, 7, "product id"))
            return false;
        if (const uint16_t pid = le16(bytes, 5); pid != 0)
            state.product_id = pid;
        // The reply's byte 2 is the hardware configuration, whether or not an id was given.
        set_reply(state, bytes, {state.configuration});
        return true;
    }
    // The write is tested before the plain 'u' read. Otherwise a write, with nonzero bytes from 2,
    // would reach the read branch and be refused.
    if (command_is(bytes, "uID")) {
        // A GUID write leaves the pending reply unchanged.
        if (!zero_from(pad, bytes, kGuidByte + kGuidLength, "GUID write"))
            return false;
        std::copy_n(bytes.begin() + kGuidByte, kGuidLength, state.guid.begin());
        return true;
    }
    if (bytes[1] == kGuidCommand) {
        if (!zero_from(pad, bytes, 2, "GUID read"))
            return false;
        state.reply.fill(0);
        state.reply[0] = kMaintenance;
        state.reply[1] = bytes[1];
        std::copy(state.guid.begin(), state.guid.end(), state.reply.begin() + kGuidByte);
        return true;
    }
    pad.violation("unknown report 230 command " + std::to_string(bytes[1]));
    return false;
}

bool maintenance_get(SimPad &pad, const State &state, std::span<uint8_t> bytes) {
    // A reply is read into a buffer that holds nothing but the id.
    zero_from(pad, bytes, 1, "report 230 read");
    std::copy(state.reply.begin(), state.reply.end(), bytes.begin());
    // Byte 0 is forced to 230 even after a reboot has left the reply all zeros.
    bytes[0] = kMaintenance;
    return true;
}

// The pad answers with the input report a real pen would have caused:
// a coordinate (report 1), or an extended coordinate off every region
// (report 2) for coordinate type 2.
bool simulated_input_set(SimPad &pad, std::span<const uint8_t> bytes) {
    // Layout: byte 2 is the coordinate type, bytes 3 to 5 are zero, byte 6 holds the flags, bytes
    // 7 to 10 are copied into the input report, and the rest must be zero.
    const uint8_t flags = bytes[6];
    if (bytes[1] != kPenCommand || (flags != kPenUpFlags && flags != kPenDownFlags) ||
        bytes[3] != 0 || bytes[4] != 0 || bytes[5] != 0) {
        pad.violation("malformed simulated pen input");
        return false;
    }
    if (!zero_from(pad, bytes, 11, "simulated pen input"))
        return false;
    // Report 1 carries the flags and the four copied bytes. Coordinate type 2 turns it into report
    // 2 with a trailing zero region byte.
    std::vector<uint8_t> input = {1, flags, bytes[7], bytes[8], bytes[9], bytes[10]};
    if (bytes[2] == kExtendedCoordinateType) {
        input[0] = 2;
        input.push_back(0);  // no region under the pen
    }
    // The queued report is what the next pop_input returns.
    pad.push_input(std::move(input));
    return true;
}

void install_maintenance(SimPad &pad) {
    // Every pad gets a state and a registry entry, even one that declares none of these reports.
    // The accessors then answer from the unchanged initial state.
    auto state = std::make_shared<State>();
    const maintenance::SerialWriteKey key = maintenance::serial_write_key();
    state->key_first = key.first;
    state->key_second = key.second;
    state->product_id = pad.profile().product_id;
    {
        std::lock_guard lock(registry_mutex());
        registry()[&pad] = state;
    }

    if (pad.declares(kFirmwarePage))
        pad.install(
            kFirmwarePage,
            ReportHandler{nullptr, [state](SimPad &, std::span<const uint8_t> bytes) {
                              FirmwarePage page;
                              // Bytes 1 to 4 give the address little-endian; for example 00 10 00
                              // 00 gives 0x1000. Data comes from bytes 5 to 132, and the checksum
                              // from byte 133.
                              page.address =
                                  static_cast<uint32_t>(bytes[1] | bytes[2] << 8 | bytes[3] << 16 |
                                                        static_cast<uint32_t>(bytes[4]) << 24);
                              std::copy_n(bytes.begin() + 5, page.data.size(), page.data.begin());
                              page.checksum = bytes[133];
                              state->pages.push_back(page);
                              return true;
                          }});
    if (pad.declares(kDownloadStatus))
        pad.install(kDownloadStatus,
                    ReportHandler{nullptr, [state](SimPad &, std::span<const uint8_t> bytes) {
                                      state->download_status = le16(bytes, 1);
                                      return true;
                                  }});
    // Reads of 26 and 27 answer the stored bytes (sim_identity); a write
    // replaces them.
    if (pad.declares(kErrorCorrectionTable))
        pad.install(kErrorCorrectionTable,
                    ReportHandler{nullptr, [](SimPad &p, std::span<const uint8_t> bytes) {
                                      // The bytes after the id go to sim_identity unchecked.
                                      set_error_correction_data(p, bytes.subspan(1));
                                      return true;
                                  }});
    if (pad.declares(kSerialNumber))
        pad.install(
            kSerialNumber,
            ReportHandler{nullptr, [state](SimPad &p, std::span<const uint8_t> bytes) {
                              // A wrong key returns false without a violation. SimPad::access then
                              // fails the set with "Pad refused report 27", and the stored number
                              // is unchanged.
                              if (bytes[33] != state->key_first || bytes[34] != state->key_second)
                                  return false;
                              set_serial_field(p, bytes.subspan(1, kSerialFieldLength));
                              return true;
                          }});
    if (pad.declares(kMaintenance))
        pad.install(kMaintenance, ReportHandler{[state](SimPad &p, std::span<uint8_t> bytes) {
                                                    return maintenance_get(p, *state, bytes);
                                                },
                                                [state](SimPad &p, std::span<const uint8_t> bytes) {
                                                    return maintenance_set(p, *state, bytes);
                                                }});
    if (pad.declares(kSimulatedInput))
        pad.install(kSimulatedInput, ReportHandler{nullptr, simulated_input_set});
}

const RegisterInstaller registered{&install_maintenance};

}  // namespace

std::vector<FirmwarePage> firmware_pages(const SimPad &pad) {
    // Accessors return copies taken under the pad's lock. A pad without state gives the fallback
    // value.
    return with_state(
        pad, [](const State &s) { return s.pages; }, std::vector<FirmwarePage>{});
}

std::optional<uint16_t> download_status(const SimPad &pad) {
    return with_state(
        pad, [](const State &s) { return s.download_status; }, std::optional<uint16_t>{});
}

void set_serial_write_key(SimPad &pad, uint8_t first, uint8_t second) {
    with_state(
        pad,
        [&](State &s) {
            s.key_first = first;
            s.key_second = second;
            return true;
        },
        false);
}

TuningStatus tuning_status(const SimPad &pad) {
    return with_state(
        pad,
        [](const State &s) {
            // For example, tuning byte 0x09 decodes to mode on, not aborted, location 2.
            return TuningStatus{(s.tuning_byte & kModeBit) != 0, (s.tuning_byte & kAbortedBit) != 0,
                                static_cast<uint8_t>(s.tuning_byte >> kStateShift), s.gain};
        },
        TuningStatus{});
}

void advance_tuning(SimPad &pad) {
    with_state(
        pad,
        [](State &s) {
            // Outside tuning the byte is left as it is, so an aborted status stays visible.
            if ((s.tuning_byte & kModeBit) == 0)
                return false;
            const uint8_t location = static_cast<uint8_t>(s.tuning_byte >> kStateShift);
            // For example, 0x05 (mode, location 1) becomes 0x09. From location 3 the byte becomes
            // 0, which ends tuning with the aborted bit clear.
            s.tuning_byte = location == kLastLocation
                                ? 0
                                : static_cast<uint8_t>(kModeBit | (location + 1) << kStateShift);
            return true;
        },
        false);
}

void set_tuning_byte(SimPad &pad, uint8_t byte, uint8_t gain) {
    with_state(
        pad,
        [&](State &s) {
            s.tuning_byte = byte;
            s.gain = gain;
            return true;
        },
        false);
}

uint16_t product_id(const SimPad &pad) {
    return with_state(
        pad, [](const State &s) { return s.product_id; }, uint16_t{0});
}

void set_hardware_configuration(SimPad &pad, uint8_t configuration) {
    with_state(
        pad,
        [&](State &s) {
            s.configuration = configuration;
            return true;
        },
        false);
}

std::array<uint8_t, 16> hardware_guid(const SimPad &pad) {
    return with_state(
        pad, [](const State &s) { return s.guid; }, std::array<uint8_t, 16>{});
}

int reboots(const SimPad &pad) {
    return with_state(
        pad, [](const State &s) { return s.reboots; }, 0);
}

}  // namespace morvane::sim
