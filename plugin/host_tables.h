// The host tables the plug-in holds, how they are fetched, and typed calls
// of the entries it uses.
#ifndef MORVANE_PLUGIN_HOST_TABLES_H
#define MORVANE_PLUGIN_HOST_TABLES_H

#include <cstdint>

#include "host_interface.h"

namespace morvane::pdf {

// A table pointer paired with the version it was served under. When filled by fetch_table, a null
// table always has version 0, and a nonzero version implies a table.
struct TableSlot {
    HostTable table = nullptr;
    std::uint32_t version = 0;
};

// Process-wide state written only by the handshake and ImportHostTables.
struct HostState {
    // Passed by make_callback and register_handler on every call, so it must be set before either
    // of them runs.
    ExtensionId extension = nullptr;
    void *host_data[2] = {nullptr, nullptr};
    void *module_instance = nullptr;  // kept at load, then the host's second value
    // Of these slots, the hc wrappers read core, acro_support, as_extra, acro_view, pd_model, cos,
    // pub_sec, dig_sig and forms. fetch_table also reads acro_support.version to decide whether to
    // try a direct fetch.
    TableSlot core, acro_support, core_again, cos, pd_model, pdf_edit_write, pdf_edit_read,
        pd_sys_font, page_pde_content, acro_view, pds_write, pds_read, win, as_extra, pub_sec,
        dig_sig, forms;
};
// Returns a reference to the single shared state, so callers write slots in place rather than on a
// copy.
HostState &host();
// After this, every slot must be fetched again before its wrappers can be called.
void reset_host_state();

// Fetches one table by name, trying the fixed fall-back versions when the
// version asked is not served. False (and a debugger line) when none answers.
bool fetch_table(const char *name, std::uint32_t version_asked, TableSlot &slot);

// Reads the entry at index selector of the slot's table and casts it to Fn. The slot must hold a
// non-null table, the selector must lie within that table, and Fn must match the entry's real
// signature; none of this is checked here.
template <typename Fn>
Fn entry(const TableSlot &slot, int selector) {
    return reinterpret_cast<Fn>(slot.table[selector]);
}

// Typed calls of the entries; every one of them may raise HostError.
namespace hc {
HostAtom atom(const char *text);
HostCallback make_callback(PluginProc fn);
// Casts any function pointer to PluginProc. The function passed must really have the signature the
// host will call it with.
template <typename F>
HostCallback make_callback(F fn) {
    return make_callback(reinterpret_cast<PluginProc>(fn));
}
void destroy_callback(HostCallback cb);
HostTable fetch(HostAtom name, std::uint32_t version);

void *alloc(std::size_t size);
void matrix_concat(FixedMatrix *out, const FixedMatrix *first, const FixedMatrix *second);
char *display_text(HostPath path);
HostPath file_path(HostFile file);
HostStream memory_read_stream(const char *buffer, std::int32_t length);
void stream_close(HostStream stream);
std::uint32_t table_version(HostTable table);
float fixed_to_float(Fixed value);

HostText text(const char *s);
HostText text_copy(HostText t);
void container_destroy(HostContainer c);
std::int32_t container_get_int(HostContainer c, const char *key, std::int32_t def);
void container_put_int(HostContainer c, const char *key, std::int32_t value);
void container_put_text(HostContainer c, const char *key, char *text);
void container_put_bytes(HostContainer c, const char *key, void *bytes, std::int32_t length);
HostContainer container_copy(HostContainer c);
bool text_is_empty(HostText t);

HostDocView doc_view(HostDoc doc);
HostPageView page_view(HostDocView view);
HostPage page_of_view(HostPageView view);

void annot_rect(CosObj annot, FixedRect *out);
CosObj annot_from_obj(CosObj obj);
HostCosDoc cos_doc(HostDoc doc);
HostFile file_of_doc(HostDoc doc);
std::int16_t page_rotation(HostPage page);

std::int32_t cos_type(CosObj obj);
HostCosDoc cos_doc_of(CosObj obj);
CosObj cos_null();
CosObj cos_integer(HostCosDoc doc, bool indirect, std::int32_t value);
CosObj cos_fixed(HostCosDoc doc, bool indirect, Fixed value);
CosObj cos_name(HostCosDoc doc, bool indirect, HostAtom name);
CosObj cos_array(HostCosDoc doc, bool indirect, std::int32_t count);
CosObj cos_dict(HostCosDoc doc, bool indirect, std::int32_t count);
CosObj cos_stream(HostCosDoc doc, bool indirect, HostStream stream, std::int64_t start, bool encode,
                  CosObj attributes, CosObj params, std::int64_t length);
Fixed cos_fixed_value(CosObj obj);
CosObj cos_dict_get(CosObj dict, HostAtom key);
void cos_dict_put(CosObj dict, HostAtom key, CosObj value);
bool cos_dict_known(CosObj dict, HostAtom key);
CosObj cos_array_get(CosObj array, std::int32_t index);
void cos_array_insert(CosObj array, std::int32_t index, CosObj value);
void cos_array_put(CosObj array, std::int32_t index, CosObj value);
CosObj cos_stream_dict(CosObj stream);
CosObj cos_copy(CosObj obj, HostCosDoc doc);
void cos_dict_put_key(CosObj dict, const char *key, CosObj value);

bool register_handler(SigHandlerRecord *record);
void unregister_handler(SigHandlerRecord *record);
void open_appearance_list();
void close_appearance_list();
std::int32_t appearance_count();
HostText appearance_name(std::int32_t index);

CosObj layered_appearance(LayeredAppearanceRecord *record);
CosObj stream_appearance(HostCosDoc doc, FixedRect *box, StreamAppearanceRecord *record,
                         std::uint64_t field_value);
void field_value8(CosObj field, std::uint64_t *out);
void field_values24(CosObj field, std::uint8_t *first, std::uint8_t *second);
}  // namespace hc

}  // namespace morvane::pdf

#endif
