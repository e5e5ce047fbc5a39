/*
 * Holds the plug-in's single process-wide HostState, fills its table slots by name, and wraps each
 * host entry the plug-in uses in a typed call. fetch_table resolves a table through the core
 * table's atom and fetch entries, then stores the table pointer and the version actually served in
 * a TableSlot. Every wrapper in hc picks the slot for its table, reads the entry at a fixed
 * selector through entry<>, and calls it with the given arguments plus any fixed ones. The core
 * slot must be filled before any fetch, and each table's slot must be filled before any wrapper
 * that reads it.
 */
#include "host_tables.h"

#include <cstdio>
#include <string>

#include "port.h"

namespace morvane::pdf {

namespace {
// The one instance that host() hands out and reset_host_state() overwrites; other files reach it
// only through those functions and the wrappers below.
HostState g_host;

// Tried in this order when the version asked is not served.
constexpr std::uint32_t kFallbackVersions[] = {0x50001, 0x50000, 0x40005, 0x40000,
                                               0x20003, 0x20002, 0x20001};
// Top bit of a requested version; fetch_table masks it off for the failure message and prints
// "(beta)" instead. A version with it set compares greater than every fallback.
constexpr std::uint32_t kBetaBit = 0x80000000u;
}  // namespace

HostState &host() {
    return g_host;
}
// Assigns a value-initialized HostState, so every slot returns to a null table with version 0 and
// every stored pointer becomes null.
void reset_host_state() {
    g_host = HostState{};
}

// Needs the core slot already filled, since hc::atom and hc::fetch both call through it. On
// success the slot holds the table and the version that answered; on failure it is overwritten
// with a null table and version 0.
bool fetch_table(const char *name, std::uint32_t version_asked, TableSlot &slot) {
    HostAtom name_atom = hc::atom(name);
    HostTable table = nullptr;
    std::uint32_t version = 0;
    // The direct fetch is tried only when acro_support has a version of at least 0x60000, because
    // hc::table_version calls through that slot. A slot left by fetch_table has a nonzero version
    // only with a non-null table. Right after a reset acro_support's version is 0, so acro_support
    // itself is always fetched through the fallback list.
    if (g_host.acro_support.version >= 0x60000) {
        table = hc::fetch(name_atom, version_asked);
        if (table != nullptr) {
            version = hc::table_version(table);
            // When the host reports kNoTableVersion, the table is recorded under the version that
            // was asked for.
            if (version == kNoTableVersion) {
                version = version_asked;
            }
        }
    }
    // The list is in descending order, and the loop stops at the first fallback below the request,
    // so only versions at least as high as the one asked are tried. Example: asking for 0x40002
    // tries 0x50001, 0x50000 and 0x40005, then stops at 0x40000. Asking for 0x50002, or for any
    // version with kBetaBit set, tries nothing.
    if (table == nullptr) {
        for (std::uint32_t fallback : kFallbackVersions) {
            if (fallback < version_asked) {
                break;
            }
            table = hc::fetch(name_atom, fallback);
            if (table != nullptr) {
                version = fallback;
                break;
            }
        }
    }
    slot.table = table;
    // Keeps the slot rule that a null table always carries version 0.
    slot.version = table != nullptr ? version : 0;
    if (table == nullptr) {
        char line[128];
        // Prints the asked version in hex with kBetaBit masked off. For example, 0x80040000 prints
        // as "(beta)40000". snprintf truncates the line to the 128-byte buffer if the name is
        // long.
        std::snprintf(line, sizeof line, "failed on %s version %s%x\n", name,
                      (version_asked & kBetaBit) != 0 ? "(beta)" : "", version_asked & ~kBetaBit);
        port::debugger_output(line);
        return false;
    }
    return true;
}

namespace hc {
namespace {
// Each accessor names the HostState slot that one group of wrappers below reads its entries from.
// That slot must be fetched before any of those wrappers runs.
const TableSlot &core() {
    return g_host.core;
}
const TableSlot &sup() {
    return g_host.acro_support;
}
const TableSlot &ext() {
    return g_host.as_extra;
}
const TableSlot &view() {
    return g_host.acro_view;
}
const TableSlot &model() {
    return g_host.pd_model;
}
const TableSlot &cos() {
    return g_host.cos;
}
const TableSlot &pubsec() {
    return g_host.pub_sec;
}
const TableSlot &digsig() {
    return g_host.dig_sig;
}
const TableSlot &forms() {
    return g_host.forms;
}
}  // namespace

// Interns the text through the core table; fetch_table uses it to turn a table name into the atom
// that hc::fetch takes.
HostAtom atom(const char *t) {
    return entry<proc::AtomFromText>(core(), sel::core::kAtomFromText)(t);
}
// Passes g_host.extension along with fn, so the extension id must be set before any callback is
// made.
HostCallback make_callback(PluginProc fn) {
    return entry<proc::MakeCallback>(core(), sel::core::kMakeCallback)(g_host.extension, fn);
}
void destroy_callback(HostCallback cb) {
    entry<proc::DestroyCallback>(core(), sel::core::kDestroyCallback)(cb);
}
// fetch_table treats a null result as that version not being served and moves on to the next
// fallback.
HostTable fetch(HostAtom name, std::uint32_t version) {
    return entry<proc::FetchTable>(core(), sel::core::kFetchTable)(name, version);
}

void *alloc(std::size_t size) {
    return entry<proc::Alloc>(sup(), sel::acro_support::kAlloc)(size);
}
void matrix_concat(FixedMatrix *out, const FixedMatrix *first, const FixedMatrix *second) {
    entry<proc::MatrixConcat>(sup(), sel::acro_support::kMatrixConcat)(out, first, second);
}
char *display_text(HostPath path) {
    // Passes null and 0 as the entry's first and third arguments, so only the path varies.
    return entry<proc::DisplayText>(sup(), sel::acro_support::kDisplayText)(nullptr, path, 0);
}
HostPath file_path(HostFile file) {
    return entry<proc::FilePath>(sup(), sel::acro_support::kFilePath)(file);
}
HostStream memory_read_stream(const char *buffer, std::int32_t length) {
    return entry<proc::MemoryReadStream>(sup(), sel::acro_support::kMemoryReadStream)(buffer,
                                                                                      length);
}
void stream_close(HostStream stream) {
    entry<proc::StreamClose>(sup(), sel::acro_support::kStreamClose)(stream);
}
// Reads through acro_support, which is why fetch_table calls it only after checking that slot's
// version.
std::uint32_t table_version(HostTable table) {
    return entry<proc::TableVersion>(sup(), sel::acro_support::kTableVersion)(table);
}
float fixed_to_float(Fixed value) {
    return entry<proc::FixedToFloat>(sup(), sel::acro_support::kFixedToFloat)(value);
}

HostText text(const char *s) {
    return entry<proc::TextFromCString>(ext(), sel::as_extra::kTextFromCString)(s);
}
HostText text_copy(HostText t) {
    return entry<proc::TextCopy>(ext(), sel::as_extra::kTextCopy)(t);
}
void container_destroy(HostContainer c) {
    entry<proc::ContainerDestroy>(ext(), sel::as_extra::kContainerDestroy)(c);
}
std::int32_t container_get_int(HostContainer c, const char *key, std::int32_t def) {
    return entry<proc::ContainerGetInt>(ext(), sel::as_extra::kContainerGetInt)(c, key, def);
}
void container_put_int(HostContainer c, const char *key, std::int32_t value) {
    entry<proc::ContainerPutInt>(ext(), sel::as_extra::kContainerPutInt)(c, key, value);
}
void container_put_text(HostContainer c, const char *key, char *t) {
    entry<proc::ContainerPutText>(ext(), sel::as_extra::kContainerPutText)(c, key, t);
}
void container_put_bytes(HostContainer c, const char *key, void *bytes, std::int32_t length) {
    entry<proc::ContainerPutBytes>(ext(), sel::as_extra::kContainerPutBytes)(c, key, bytes, length);
}
HostContainer container_copy(HostContainer c) {
    return entry<proc::ContainerCopy>(ext(), sel::as_extra::kContainerCopy)(c);
}
bool text_is_empty(HostText t) {
    return entry<proc::TextIsEmpty>(ext(), sel::as_extra::kTextIsEmpty)(t) != 0;
}

HostDocView doc_view(HostDoc doc) {
    return entry<proc::DocViewOfDoc>(view(), sel::acro_view::kDocViewOfDoc)(doc);
}
HostPageView page_view(HostDocView v) {
    return entry<proc::PageViewOfDocView>(view(), sel::acro_view::kPageViewOfDocView)(v);
}
HostPage page_of_view(HostPageView v) {
    return entry<proc::PageOfPageView>(view(), sel::acro_view::kPageOfPageView)(v);
}

void annot_rect(CosObj annot, FixedRect *out) {
    entry<proc::AnnotRect>(model(), sel::pd_model::kAnnotRect)(annot, out);
}
CosObj annot_from_obj(CosObj obj) {
    return entry<proc::AnnotFromObj>(model(), sel::pd_model::kAnnotFromObj)(obj);
}
HostCosDoc cos_doc(HostDoc doc) {
    return entry<proc::CosDocOfDoc>(model(), sel::pd_model::kCosDocOfDoc)(doc);
}
HostFile file_of_doc(HostDoc doc) {
    return entry<proc::FileOfDoc>(model(), sel::pd_model::kFileOfDoc)(doc);
}
std::int16_t page_rotation(HostPage page) {
    return entry<proc::PageRotation>(model(), sel::pd_model::kPageRotation)(page);
}

std::int32_t cos_type(CosObj obj) {
    return entry<proc::Type>(cos(), sel::cos::kType)(obj);
}
HostCosDoc cos_doc_of(CosObj obj) {
    return entry<proc::DocOfObj>(cos(), sel::cos::kDocOfObj)(obj);
}
CosObj cos_null() {
    return entry<proc::NewNull>(cos(), sel::cos::kNewNull)();
}
CosObj cos_integer(HostCosDoc doc, bool indirect, std::int32_t value) {
    return entry<proc::NewInteger>(cos(), sel::cos::kNewInteger)(doc, indirect, value);
}
CosObj cos_fixed(HostCosDoc doc, bool indirect, Fixed value) {
    return entry<proc::NewFixed>(cos(), sel::cos::kNewFixed)(doc, indirect, value);
}
CosObj cos_name(HostCosDoc doc, bool indirect, HostAtom name) {
    return entry<proc::NewName>(cos(), sel::cos::kNewName)(doc, indirect, name);
}
CosObj cos_array(HostCosDoc doc, bool indirect, std::int32_t count) {
    return entry<proc::NewArray>(cos(), sel::cos::kNewArray)(doc, indirect, count);
}
CosObj cos_dict(HostCosDoc doc, bool indirect, std::int32_t count) {
    return entry<proc::NewDict>(cos(), sel::cos::kNewDict)(doc, indirect, count);
}
CosObj cos_stream(HostCosDoc doc, bool indirect, HostStream stream, std::int64_t start, bool encode,
                  CosObj attributes, CosObj params, std::int64_t length) {
    return entry<proc::NewStream>(cos(), sel::cos::kNewStream)(doc, indirect, stream, start, encode,
                                                               attributes, params, length);
}
Fixed cos_fixed_value(CosObj obj) {
    return entry<proc::FixedValue>(cos(), sel::cos::kFixedValue)(obj);
}
CosObj cos_dict_get(CosObj dict, HostAtom key) {
    return entry<proc::DictGet>(cos(), sel::cos::kDictGet)(dict, key);
}
void cos_dict_put(CosObj dict, HostAtom key, CosObj value) {
    entry<proc::DictPut>(cos(), sel::cos::kDictPut)(dict, key, value);
}
bool cos_dict_known(CosObj dict, HostAtom key) {
    return entry<proc::DictKnown>(cos(), sel::cos::kDictKnown)(dict, key) != 0;
}
CosObj cos_array_get(CosObj array, std::int32_t index) {
    return entry<proc::ArrayGet>(cos(), sel::cos::kArrayGet)(array, index);
}
void cos_array_insert(CosObj array, std::int32_t index, CosObj value) {
    entry<proc::ArrayInsert>(cos(), sel::cos::kArrayInsert)(array, index, value);
}
void cos_array_put(CosObj array, std::int32_t index, CosObj value) {
    entry<proc::ArrayPut>(cos(), sel::cos::kArrayPut)(array, index, value);
}
CosObj cos_stream_dict(CosObj stream) {
    return entry<proc::StreamDict>(cos(), sel::cos::kStreamDict)(stream);
}
CosObj cos_copy(CosObj obj, HostCosDoc doc) {
    // Always passes 1 as the entry's third argument.
    return entry<proc::Copy>(cos(), sel::cos::kCopy)(obj, doc, 1);
}
void cos_dict_put_key(CosObj dict, const char *key, CosObj value) {
    entry<proc::DictPutKeyString>(cos(), sel::cos::kDictPutKeyString)(dict, key, value);
}

bool register_handler(SigHandlerRecord *record) {
    // Passes g_host.extension with the record; any nonzero host result becomes true.
    return entry<proc::RegisterHandler>(pubsec(), sel::pub_sec::kRegisterHandler)(g_host.extension,
                                                                                  record) != 0;
}
void unregister_handler(SigHandlerRecord *record) {
    entry<proc::UnregisterHandler>(pubsec(), sel::pub_sec::kUnregisterHandler)(record);
}
void open_appearance_list() {
    // Calls the entry with the fixed arguments 0 and 1.
    entry<proc::OpenAppearanceList>(pubsec(), sel::pub_sec::kOpenAppearanceList)(0, 1);
}
void close_appearance_list() {
    entry<proc::CloseAppearanceList>(pubsec(), sel::pub_sec::kCloseAppearanceList)();
}
std::int32_t appearance_count() {
    return entry<proc::AppearanceCount>(pubsec(), sel::pub_sec::kAppearanceCount)();
}
HostText appearance_name(std::int32_t index) {
    return entry<proc::AppearanceName>(pubsec(), sel::pub_sec::kAppearanceName)(index);
}

CosObj layered_appearance(LayeredAppearanceRecord *record) {
    return entry<proc::LayeredAppearance>(digsig(), sel::dig_sig::kLayeredAppearance)(record);
}
CosObj stream_appearance(HostCosDoc doc, FixedRect *box, StreamAppearanceRecord *record,
                         std::uint64_t field_value) {
    // Adds two nulls before field_value and a trailing 1; only doc, box, record and field_value
    // vary per call.
    return entry<proc::StreamAppearance>(digsig(), sel::dig_sig::kStreamAppearance)(
        doc, box, record, nullptr, nullptr, field_value, 1);
}
void field_value8(CosObj field, std::uint64_t *out) {
    entry<proc::FieldValue8>(forms(), sel::forms::kFieldValue8)(field, out);
}
void field_values24(CosObj field, std::uint8_t *first, std::uint8_t *second) {
    entry<proc::FieldValues24>(forms(), sel::forms::kFieldValues24)(field, first, second);
}
}  // namespace hc

}  // namespace morvane::pdf
