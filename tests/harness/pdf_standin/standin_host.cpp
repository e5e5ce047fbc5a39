#include "standin_host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "standin_entries.h"
#include "standin_objects.h"

namespace morvane::pdf::standin {

namespace {
// Set by the constructor and cleared by the destructor; Host::current reads it.
Host *g_current = nullptr;

constexpr const char *kNames[kTableCount] = {
    "Core",      "AcroSupport",    "Cos",       "PDModel",  "PDFEditWrite", "PDFEditRead",
    "PDSysFont", "PagePDEContent", "AcroView",  "PDSWrite", "PDSRead",      "Win",
    "ASExtra",   "PubSecHFT",      "DigSigHFT", "Forms"};

// Highest selector served per table; every entry up to it exists.
constexpr int kTableSize[kTableCount] = {10,  110, 87, 142, 4,  4,  4,  4,
                                         358, 4,   4,  4,   90, 13, 53, 40};

// Each trap is a distinct function for one table and selector, so the line it prints names exactly
// which entry was called before the process aborts.
template <int T, int S>
void trap() {
    std::fprintf(stderr, "stand-in host: unexpected call of %s entry %d\n", kNames[T], S);
    std::fflush(stderr);
    std::abort();
}

template <int T, int... S>
std::vector<HostEntry> traps(std::integer_sequence<int, S...>) {
    return {reinterpret_cast<HostEntry>(&trap<T, S>)...};
}

// Expands to one vector per table holding kTableSize[T] + 1 traps, covering selectors 0 through
// the highest; for example, Core gets 11 entries, selectors 0 to 10.
template <int... T>
std::vector<std::vector<HostEntry>> all_traps(std::integer_sequence<int, T...>) {
    return {traps<T>(std::make_integer_sequence<int, kTableSize[T] + 1>())...};
}
}  // namespace

const char *table_name(TableId id) {
    return kNames[id];
}

// A second live host fails the test but still takes over g_current.
Host::Host() {
    if (g_current != nullptr) {
        ADD_FAILURE() << "one stand-in host per process";
    }
    g_current = this;
    // Every table is first served at one common version, and the lines after set the tables that
    // differ; tests may change or erase entries of served before the plug-in asks.
    for (int t = 0; t < kTableCount; ++t) {
        served[kNames[t]] = 0x60000;
    }
    served["Core"] = 0x60000;
    served["AcroSupport"] = 0x80000;
    served["PDSysFont"] = 0x40000;
    served["Win"] = 0x50000;
    served["PubSecHFT"] = 1;
    served["DigSigHFT"] = 1;
    served["Forms"] = 0x10002;
    // Slot 0 holds an empty name so that the first atom made is 1; atoms_ does not list it, so
    // atom("") still gets a fresh number.
    atom_names_.push_back("");  // atoms start at 1
    build_tables();
}

Host::~Host() {
    // A host unloads the plug-in it handed an unload step when it closes, as
    // the program does at its end; the plug-in then starts afresh with the
    // next host in the same process.
    if (handshake_record_.unload != nullptr) {
        unload();
    }
    if (library_ != nullptr) {
        // The plug-in stays mapped: its callbacks may still be in the log.
        library_ = nullptr;
    }
    // Frees each block handed out by alloc, including blocks the plug-in still holds.
    for (auto &[p, n] : memory_) {
        std::free(p);
    }
    g_current = nullptr;
}

Host &Host::current() {
    if (g_current == nullptr) {
        std::fprintf(stderr, "stand-in host: entry called without a host\n");
        std::abort();
    }
    return *g_current;
}

void Host::build_tables() {
    // Order matters: the traps come first, then both install steps overwrite the selectors they
    // serve.
    tables_ = all_traps(std::make_integer_sequence<int, kTableCount>());
    install_entries(tables_);
    install_object_entries(tables_);
}

HostTable Host::table(TableId id) const {
    // A table handle is the address of that table's first entry, which version_of compares
    // against.
    return tables_[id].data();
}

void Host::raise_on_next_call(TableId table, int selector) {
    raise_ = Call{table, selector};
}

void Host::answer_none_on_next_call(TableId table, int selector) {
    none_ = Call{table, selector};
}

// The object entries check this themselves after enter; a match is consumed, so only the next
// matching call answers none.
bool Host::answers_none(TableId table, int selector) {
    if (none_ && none_->table == table && none_->selector == selector) {
        none_.reset();
        return true;
    }
    return false;
}

void Host::enter(TableId table, int selector) {
    // The call is logged before the armed raise is checked, so a raised call still appears in
    // calls and in calls_of.
    calls.push_back(Call{table, selector});
    if (raise_ && raise_->table == table && raise_->selector == selector) {
        raise_.reset();
        throw HostError("stand-in host raised", 1);
    }
}

std::size_t Host::calls_of(TableId table, int selector) const {
    std::size_t n = 0;
    for (const Call &c : calls) {
        n += c.table == table && c.selector == selector ? 1 : 0;
    }
    return n;
}

// The first use of a text assigns the next index; on a fresh host, atom("Core") is 1, and a second
// atom("Core") is 1 again.
HostAtom Host::atom(const std::string &text) {
    auto it = atoms_.find(text);
    if (it != atoms_.end()) {
        return it->second;
    }
    HostAtom a = static_cast<HostAtom>(atom_names_.size());
    atom_names_.push_back(text);
    atoms_[text] = a;
    return a;
}

std::optional<HostAtom> Host::known_atom(const std::string &text) const {
    auto it = atoms_.find(text);
    if (it == atoms_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// A number never handed out gives "(no atom)", which matches no name in kNames, so fetch answers
// null for it.
std::string Host::atom_text(HostAtom atom) const {
    return atom < atom_names_.size() ? atom_names_[atom] : std::string("(no atom)");
}

// Texts live in a deque, so pushing a new one leaves earlier handles pointing at valid strings; a
// handle is the address of its std::string.
HostText Host::make_text(const std::string &s) {
    texts_.push_back(s);
    return reinterpret_cast<HostText>(&texts_.back());
}

std::string Host::text(HostText t) {
    return t == nullptr ? std::string("(none)") : *reinterpret_cast<std::string *>(t);
}

const char *Host::arena_c_string(const std::string &s) {
    c_strings_.push_back(s);
    return c_strings_.back().c_str();
}

// Every ask counts in allocations, failed ones too; with fail_allocations_from = 2, the first two
// asks get memory and the third and later get null. A size of 0 is given a one-byte block.
void *Host::alloc(std::size_t size) {
    std::size_t index = allocations++;
    if (index >= fail_allocations_from) {
        return nullptr;
    }
    void *p = std::calloc(1, size == 0 ? 1 : size);
    memory_.emplace_back(p, size);
    return p;
}

Container *Host::make_container() {
    containers_.emplace_back();
    return &containers_.back();
}

Document *Host::make_document(const std::string &path) {
    documents_.push_back(Document{path});
    return &documents_.back();
}

// Handles are made-up addresses starting at 0x1000 in steps of 0x10 (0x1000, 0x1010, ...), never
// reused and meaningful only as keys of callbacks_. callbacks_made counts every one;
// live_callbacks counts only those not destroyed.
HostCallback Host::make_callback(PluginProc fn) {
    HostCallback cb = reinterpret_cast<HostCallback>(next_callback_);
    next_callback_ += 0x10;
    callbacks_[cb] = fn;
    ++callbacks_made_;
    return cb;
}

void Host::destroy_callback(HostCallback cb) {
    // erase answers 0 for an unknown or already destroyed handle.
    if (callbacks_.erase(cb) == 0) {
        ADD_FAILURE() << "destroyed a callback the host does not know";
    }
}

// Calling through a handle the host does not know fails the test and aborts rather than jumping to
// a bad address.
PluginProc Host::callback(HostCallback cb) const {
    auto it = callbacks_.find(cb);
    if (it == callbacks_.end()) {
        ADD_FAILURE() << "no live callback behind the handle";
        std::abort();
    }
    return it->second;
}

HostTable Host::fetch(HostAtom name, std::uint32_t version) {
    std::string n = atom_text(name);
    auto it = served.find(n);
    // A table is served when its name is listed and the asked version is no higher than the listed
    // one; an ask above the listed version is logged as unserved and answers null.
    bool ok = it != served.end() && version <= it->second;
    asks.push_back(Ask{n, version, ok});
    if (!ok) {
        return nullptr;
    }
    for (int t = 0; t < kTableCount; ++t) {
        if (n == kNames[t]) {
            return table(static_cast<TableId>(t));
        }
    }
    return nullptr;
}

std::uint32_t Host::version_of(HostTable t) const {
    // When set, this answer replaces the real version for every table.
    if (table_version_answer) {
        return *table_version_answer;
    }
    for (int i = 0; i < kTableCount; ++i) {
        if (t == tables_[i].data()) {
            // at() throws if the table's name was erased from served after the table was handed
            // out.
            return served.at(kNames[i]);
        }
    }
    ADD_FAILURE() << "version asked of a table the host did not hand out";
    return kNoTableVersion;
}

void Host::load(const std::string &library_path) {
    // RTLD_NOW resolves all symbols at load, so a missing one fails here rather than in the middle
    // of a test.
    library_ = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // ASSERT in a void function returns at once on failure, leaving plugin_main_ as it was.
    ASSERT_NE(library_, nullptr) << dlerror();
    plugin_main_ = reinterpret_cast<PlugInMainProc>(dlsym(library_, kPlugInMainName));
    ASSERT_NE(plugin_main_, nullptr);
}

bool Host::plugin_main(std::uint32_t host_version, std::uint32_t *answered,
                       HandshakeProc *handshake, void *host_data) {
    bool ok = plugin_main_(host_version, answered, handshake, host_data) != 0;
    // The handshake procedure is kept only when PlugInMain succeeds and the caller supplied a
    // place for it.
    if (ok && handshake != nullptr) {
        handshake_ = *handshake;
    }
    return ok;
}

bool Host::handshake(std::uint32_t version, std::uint32_t record_version) {
    // PlugInMain runs at most once per host through this path; later handshakes reuse the
    // procedure it gave.
    if (handshake_ == nullptr) {
        std::uint32_t answered = 0;
        HandshakeProc hs = nullptr;
        void *data[2] = {nullptr, nullptr};
        if (!plugin_main(kHandshakeVersion, &answered, &hs, data)) {
            return false;
        }
    }
    // The entry record is rebuilt each time, so the plug-in sees only the fields set here; the
    // extension value is a marker that core_make_callback and pubsec_register compare against.
    entry_record_ = EntryRecord{};
    entry_record_.version = record_version;
    entry_record_.extension = reinterpret_cast<ExtensionId>(0xE17E);
    entry_record_.core = table(kCore);
    return handshake_(version, &entry_record_) != 0;
}

bool Host::answer_handshake(std::uint32_t version) {
    // Reset first so fields from an earlier answer cannot carry over; the plug-in fills in the
    // step callbacks that export_tables, import_tables, init and unload call through.
    handshake_record_ = HandshakeRecord{};
    return callback_as<AnswerHandshakeProc>(entry_record_.answer_handshake)(
               version, &handshake_record_) != 0;
}

bool Host::export_tables() {
    return callback_as<EntryStepProc>(handshake_record_.export_tables)() != 0;
}
bool Host::import_tables() {
    return callback_as<EntryStepProc>(handshake_record_.import_tables)() != 0;
}
bool Host::init() {
    return callback_as<EntryStepProc>(handshake_record_.init)() != 0;
}
bool Host::unload() {
    return callback_as<EntryStepProc>(handshake_record_.unload)() != 0;
}

bool Host::start() {
    // Stops at the first step that answers false, so later steps do not run; for example, a
    // failing import leaves init uncalled.
    return handshake() && answer_handshake() && export_tables() && import_tables() && init();
}

}  // namespace morvane::pdf::standin
