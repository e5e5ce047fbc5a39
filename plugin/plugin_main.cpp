// Entry of the plug-in: PlugInMain, the two-stage handshake and the four
// entry callbacks the host drives afterwards.
#include <new>

#include "dshandler.h"
#include "host_tables.h"

#ifdef _WIN32
// The host looks up PlugInMain by name, so the symbol must be exported from the DLL on Windows and
// kept visible in the shared object elsewhere.
#define MORVANE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define MORVANE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

namespace morvane::pdf {

namespace {
// Passed to the host as an atom in AnswerHandshake.
constexpr const char *kExtensionName = "MORVANE:Kestrune";

// Marks that InitPlugIn ran.
struct SigHandler {
    // The object carries no data; only whether g_sig_handler is null matters.
    char unused = 0;
};
// InitPlugIn sets this and UnloadPlugIn clears it. A second InitPlugIn reuses the object, and an
// UnloadPlugIn with no InitPlugIn before it does nothing.
SigHandler *g_sig_handler = nullptr;

struct TableToFetch {
    const char *name;
    std::uint32_t version;
    // A pointer to a HostState member, so that one loop can fill a different slot for each entry.
    TableSlot HostState::*slot;
};

// Fetched by the handshake after AcroSupport, in this order.
const TableToFetch kHandshakeTables[] = {
    {table::kCore, 0x50000, &HostState::core_again},
    {table::kCos, 0x60000, &HostState::cos},
    {table::kPDModel, 0x60000, &HostState::pd_model},
    {table::kPDFEditWrite, 0x60000, &HostState::pdf_edit_write},
    {table::kPDFEditRead, 0x60000, &HostState::pdf_edit_read},
    {table::kPDSysFont, 0x40000, &HostState::pd_sys_font},
    {table::kPagePDEContent, 0x60000, &HostState::page_pde_content},
    {table::kAcroView, 0x60000, &HostState::acro_view},
    {table::kPDSWrite, 0x60000, &HostState::pds_write},
    {table::kPDSRead, 0x60000, &HostState::pds_read},
    {table::kWin, 0x50000, &HostState::win},
    {table::kASExtra, 0x60000, &HostState::as_extra},
};

// Fetched by ImportHostTables in this order.
const TableToFetch kImportedTables[] = {
    {table::kPubSec, 1, &HostState::pub_sec},
    {table::kDigSig, 1, &HostState::dig_sig},
    {table::kForms, 0x10002, &HostState::forms},
};

// The plug-in offers no tables of its own, so it only reports success.
HostBool ExportHostTables() {
    return 1;
}

HostBool ImportHostTables() {
    try {
        HostState &h = host();
        // A failed import leaves no table of an earlier one behind.
        for (const TableToFetch &t : kImportedTables) {
            h.*(t.slot) = TableSlot{};
        }
        // Stops at the first table the host cannot supply. Tables fetched before it in this call
        // stay filled: if kForms is missing, pub_sec and dig_sig keep their new values.
        for (const TableToFetch &t : kImportedTables) {
            HostTable table = hc::fetch(hc::atom(t.name), t.version);
            if (table == nullptr) {
                return 0;
            }
            h.*(t.slot) = TableSlot{table, t.version};
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

HostBool InitPlugIn() {
    try {
        if (g_sig_handler == nullptr) {
            // The nothrow form turns an allocation failure into a 0 answer instead of an
            // exception.
            g_sig_handler = new (std::nothrow) SigHandler;
            if (g_sig_handler == nullptr) {
                return 0;
            }
        }
        // Runs on every call, including calls after the first.
        return RegisterSigHandler() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

HostBool UnloadPlugIn() {
    try {
        // Unregisters only when InitPlugIn made the object. The answer is 1 even when
        // unregistering throws.
        if (g_sig_handler != nullptr) {
            UnregisterSigHandler();
            delete g_sig_handler;
            g_sig_handler = nullptr;
        }
    } catch (...) {
    }
    return 1;
}

HostBool AnswerHandshake(std::uint32_t version, HandshakeRecord *record) {
    // Any handshake version other than the one PlugInMain answered is refused.
    if (version != kHandshakeVersion || record == nullptr) {
        return 0;
    }
    try {
        record->extension_name = hc::atom(kExtensionName);
        // These four callbacks are the entry points the host drives after the handshake.
        record->export_tables = hc::make_callback(&ExportHostTables);
        record->import_tables = hc::make_callback(&ImportHostTables);
        record->init = hc::make_callback(&InitPlugIn);
        record->unload = hc::make_callback(&UnloadPlugIn);
        return 1;
    } catch (...) {
        return 0;
    }
}

HostBool Handshake(std::uint32_t version, EntryRecord *record) {
    if (version != kHandshakeVersion || record == nullptr || record->version != kHandshakeVersion ||
        record->core == nullptr) {
        return 0;
    }
    try {
        HostState &h = host();
        // The core table is stored under kHandshakeVersion, not under a version the table reports.
        h.extension = record->extension;
        h.core = TableSlot{record->core, kHandshakeVersion};

        // A first try at version 0x60000. If the table reports its own version, that version
        // replaces 0x60000 in the slot.
        HostTable support = hc::fetch(hc::atom(table::kAcroSupport), 0x60000);
        if (support != nullptr) {
            h.acro_support = TableSlot{support, 0x60000};
            std::uint32_t reported = hc::table_version(support);
            if (reported != kNoTableVersion) {
                h.acro_support.version = reported;
            }
        }
        // Only the result of this fetch at 0x80000 decides whether the handshake goes on. The slot
        // filled above is passed to it.
        if (!fetch_table(table::kAcroSupport, 0x80000, h.acro_support)) {
            return 0;
        }
        // A failure stops the loop, and the slots filled before it stay set.
        for (const TableToFetch &t : kHandshakeTables) {
            if (!fetch_table(t.name, t.version, h.*(t.slot))) {
                return 0;
            }
        }
        // Set only after every table was fetched, so on failure the host gets no second-stage
        // callback.
        record->answer_handshake = hc::make_callback(&AnswerHandshake);
        return 1;
    } catch (...) {
        return 0;
    }
}
}  // namespace

}  // namespace morvane::pdf

extern "C" MORVANE_PLUGIN_EXPORT morvane::pdf::HostBool PlugInMain(
    std::uint32_t host_version, std::uint32_t *answered_version,
    morvane::pdf::HandshakeProc *handshake, void *host_data) {
    using namespace morvane::pdf;
    // Both out-parameters are required. A null host_data only skips the step below.
    if (answered_version == nullptr || handshake == nullptr) {
        return 0;
    }
    if (host_data != nullptr) {
        // host_data is read as an array of two pointers. The second also replaces the module
        // handle that DllMain stored.
        void *const *values = static_cast<void *const *>(host_data);
        host().host_data[0] = values[0];
        host().host_data[1] = values[1];
        host().module_instance = values[1];
    }
    *answered_version = host_version >= kHandshakeVersion ? kHandshakeVersion : host_version;
    *handshake = &Handshake;
    return 1;
}
