#include "standin_entries.h"

#include <gtest/gtest.h>

#include <cstring>

#include "standin_host.h"

namespace morvane::pdf::standin {

namespace {
// Every entry reaches the host through Host::current, which ends the process when no Host is
// alive.
Host &H() {
    return Host::current();
}

// A null handle throws HostError instead of being dereferenced; any other value is taken as a
// Container made by the host.
Container &container(HostContainer c) {
    if (c == nullptr) {
        throw HostError("no container");
    }
    return *reinterpret_cast<Container *>(c);
}

// Shared by the path, file and document entries, since all three handles point at one Document.
Document &document(void *d) {
    if (d == nullptr) {
        throw HostError("no document");
    }
    return *static_cast<Document *>(d);
}

// ---- Core
HostAtom core_atom(const char *text) {
    // Repeated text yields the same atom each time.
    H().enter(kCore, sel::core::kAtomFromText);
    return H().atom(text);
}
HostCallback core_make_callback(ExtensionId extension, PluginProc fn) {
    H().enter(kCore, sel::core::kMakeCallback);
    // The handshake stores an extension marker in the entry record; a callback made with any other
    // value fails the test but is still made.
    EXPECT_EQ(extension, H().entry_record().extension) << "callback made with another extension";
    return H().make_callback(fn);
}
void core_destroy_callback(HostCallback cb) {
    H().enter(kCore, sel::core::kDestroyCallback);
    H().destroy_callback(cb);
}
HostTable core_fetch(HostAtom name, std::uint32_t version) {
    H().enter(kCore, sel::core::kFetchTable);
    // Answers null when the table is not served at that version; the ask is logged either way.
    return H().fetch(name, version);
}

// ---- AcroSupport
void *sup_alloc(std::size_t size) {
    H().enter(kAcroSupport, sel::acro_support::kAlloc);
    // Answers null once fail_allocations_from allocations have been counted; the memory is zeroed
    // and is freed when the host closes.
    return H().alloc(size);
}
// The file system and the trailing flag are ignored; the text is copied into the host's arena, so
// the pointer stays valid for the host's life.
char *sup_display_text(HostFileSys, HostPath path, std::uint32_t) {
    H().enter(kAcroSupport, sel::acro_support::kDisplayText);
    return const_cast<char *>(H().arena_c_string(document(path).display_text));
}
HostPath sup_file_path(HostFile file) {
    H().enter(kAcroSupport, sel::acro_support::kFilePath);
    // File and path share the Document pointer, so this hands back the same address.
    return reinterpret_cast<HostPath>(&document(file));
}
std::uint32_t sup_table_version(HostTable table) {
    H().enter(kAcroSupport, sel::acro_support::kTableVersion);
    return H().version_of(table);
}

// ---- ASExtra
HostText ext_text(const char *s) {
    H().enter(kASExtra, sel::as_extra::kTextFromCString);
    return H().make_text(s);
}
HostText ext_text_copy(HostText t) {
    H().enter(kASExtra, sel::as_extra::kTextCopy);
    if (t == nullptr) {
        throw HostError("no text");
    }
    // The copy is a new host text with the same characters; a null text throws.
    return H().make_text(Host::text(t));
}
void ext_destroy(HostContainer c) {
    H().enter(kASExtra, sel::as_extra::kContainerDestroy);
    // Only checks the handle; the container stays in the host, and working_copies drops by one to
    // balance ext_copy.
    container(c);
    --H().working_copies;
}
std::int32_t ext_get_int(HostContainer c, const char *key, std::int32_t def) {
    H().enter(kASExtra, sel::as_extra::kContainerGetInt);
    auto &values = container(c).values;
    auto it = values.find(key);
    // A missing key, or one holding text or bytes, answers def; for example, after ext_put_text(c,
    // "k", ...), asking for "k" gives def back.
    if (it == values.end() || !std::holds_alternative<std::int32_t>(it->second)) {
        return def;
    }
    return std::get<std::int32_t>(it->second);
}
void ext_put_int(HostContainer c, const char *key, std::int32_t value) {
    H().enter(kASExtra, sel::as_extra::kContainerPutInt);
    // The put entries overwrite whatever a key held, of any kind.
    container(c).values[key] = value;
}
void ext_put_text(HostContainer c, const char *key, char *text) {
    H().enter(kASExtra, sel::as_extra::kContainerPutText);
    container(c).values[key] = std::string(text);
}
void ext_put_bytes(HostContainer c, const char *key, void *bytes, std::int32_t length) {
    H().enter(kASExtra, sel::as_extra::kContainerPutBytes);
    auto *p = static_cast<const std::uint8_t *>(bytes);
    // Copies length bytes at once, so the plug-in may free its buffer afterwards.
    container(c).values[key] = std::vector<std::uint8_t>(p, p + length);
}
HostContainer ext_copy(HostContainer c) {
    H().enter(kASExtra, sel::as_extra::kContainerCopy);
    // The copy is a new host container holding all values of the original; working_copies counts
    // it until ext_destroy.
    Container *copy = H().make_container();
    *copy = container(c);
    ++H().working_copies;
    return reinterpret_cast<HostContainer>(copy);
}
HostBool ext_is_empty(HostText t) {
    H().enter(kASExtra, sel::as_extra::kTextIsEmpty);
    // A null handle counts as empty.
    return t == nullptr || Host::text(t).empty() ? 1 : 0;
}

// ---- PDModel
HostFile model_file_of_doc(HostDoc doc) {
    H().enter(kPDModel, sel::pd_model::kFileOfDoc);
    // The document handle and the file handle are the same Document pointer.
    return reinterpret_cast<HostFile>(&document(doc));
}

// ---- PubSecHFT
HostBool pubsec_register(ExtensionId extension, SigHandlerRecord *record) {
    H().enter(kPubSec, sel::pub_sec::kRegisterHandler);
    EXPECT_EQ(extension, H().entry_record().extension);
    // The record's size field must match the size the host expects; a refusal returns 0 before the
    // record is stored, so registered is left unchanged.
    EXPECT_EQ(record->size, 296u);
    if (H().refuse_registration) {
        return 0;
    }
    H().registered = record;
    return 1;
}
void pubsec_unregister(SigHandlerRecord *record) {
    H().enter(kPubSec, sel::pub_sec::kUnregisterHandler);
    // Unregistering must name the record last registered; registered is cleared and
    // unregistrations is counted even when it does not.
    EXPECT_EQ(record, H().registered);
    H().registered = nullptr;
    ++H().unregistrations;
}
void pubsec_open_list(std::int32_t zero, HostBool one) {
    H().enter(kPubSec, sel::pub_sec::kOpenAppearanceList);
    // The list must be opened with exactly these two arguments; open_lists counts opens minus
    // closes, so tests can check that every open list was closed.
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(one, 1);
    ++H().open_lists;
}
void pubsec_close_list() {
    H().enter(kPubSec, sel::pub_sec::kCloseAppearanceList);
    --H().open_lists;
}
std::int32_t pubsec_count() {
    H().enter(kPubSec, sel::pub_sec::kAppearanceCount);
    return static_cast<std::int32_t>(H().appearance_names.size());
}
HostText pubsec_name(std::int32_t index) {
    H().enter(kPubSec, sel::pub_sec::kAppearanceName);
    // An index outside [0, size) fails the test and throws; for example, with two names, indices 0
    // and 1 are served and 2 is not.
    if (index < 0 || static_cast<std::size_t>(index) >= H().appearance_names.size()) {
        ADD_FAILURE() << "appearance entry " << index << " asked out of range";
        throw HostError("index out of range");
    }
    return H().make_text(H().appearance_names[static_cast<std::size_t>(index)]);
}
}  // namespace

// Called by Host::build_tables after the traps are filled and before install_object_entries. Each
// assignment replaces the trap at that selector, so any selector left out still ends the process
// when called.
void install_entries(Tables &t) {
    t[kCore][sel::core::kAtomFromText] = as_entry(&core_atom);
    t[kCore][sel::core::kMakeCallback] = as_entry(&core_make_callback);
    t[kCore][sel::core::kDestroyCallback] = as_entry(&core_destroy_callback);
    t[kCore][sel::core::kFetchTable] = as_entry(&core_fetch);

    t[kAcroSupport][sel::acro_support::kAlloc] = as_entry(&sup_alloc);
    t[kAcroSupport][sel::acro_support::kDisplayText] = as_entry(&sup_display_text);
    t[kAcroSupport][sel::acro_support::kFilePath] = as_entry(&sup_file_path);
    t[kAcroSupport][sel::acro_support::kTableVersion] = as_entry(&sup_table_version);

    t[kASExtra][sel::as_extra::kTextFromCString] = as_entry(&ext_text);
    t[kASExtra][sel::as_extra::kTextCopy] = as_entry(&ext_text_copy);
    t[kASExtra][sel::as_extra::kContainerDestroy] = as_entry(&ext_destroy);
    t[kASExtra][sel::as_extra::kContainerGetInt] = as_entry(&ext_get_int);
    t[kASExtra][sel::as_extra::kContainerPutInt] = as_entry(&ext_put_int);
    t[kASExtra][sel::as_extra::kContainerPutText] = as_entry(&ext_put_text);
    t[kASExtra][sel::as_extra::kContainerPutBytes] = as_entry(&ext_put_bytes);
    t[kASExtra][sel::as_extra::kContainerCopy] = as_entry(&ext_copy);
    t[kASExtra][sel::as_extra::kTextIsEmpty] = as_entry(&ext_is_empty);

    t[kPDModel][sel::pd_model::kFileOfDoc] = as_entry(&model_file_of_doc);

    t[kPubSec][sel::pub_sec::kRegisterHandler] = as_entry(&pubsec_register);
    t[kPubSec][sel::pub_sec::kUnregisterHandler] = as_entry(&pubsec_unregister);
    t[kPubSec][sel::pub_sec::kOpenAppearanceList] = as_entry(&pubsec_open_list);
    t[kPubSec][sel::pub_sec::kCloseAppearanceList] = as_entry(&pubsec_close_list);
    t[kPubSec][sel::pub_sec::kAppearanceCount] = as_entry(&pubsec_count);
    t[kPubSec][sel::pub_sec::kAppearanceName] = as_entry(&pubsec_name);
}

}  // namespace morvane::pdf::standin
