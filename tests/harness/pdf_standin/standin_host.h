// A stand-in for the PDF host application: it serves the host tables by
// name and version, logs every ask and call, keeps the host-side things
// (callbacks, texts, memory, containers, documents) and drives the plug-in
// through PlugInMain and the callbacks it hands over, as the host would.
// Entries the plug-in has no business calling end the test process with a
// line naming table and selector.
#ifndef MORVANE_PDF_STANDIN_HOST_H
#define MORVANE_PDF_STANDIN_HOST_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host_interface.h"

namespace morvane::pdf::standin {

enum TableId {
    kCore,
    kAcroSupport,
    kCos,
    kPDModel,
    kPDFEditWrite,
    kPDFEditRead,
    kPDSysFont,
    kPagePDEContent,
    kAcroView,
    kPDSWrite,
    kPDSRead,
    kWin,
    kASExtra,
    kPubSec,
    kDigSig,
    kForms,
    kTableCount
};
const char *table_name(TableId id);

struct Ask {
    std::string table;
    std::uint32_t version;
    bool served;
};

struct Call {
    TableId table;
    int selector;
};

// A key-value container of the host.
struct Container {
    using Value = std::variant<std::int32_t, std::string, std::vector<std::uint8_t>>;
    std::map<std::string, Value> values;
};

// A document as far as the handler sees it: its path on disk.
struct Document {
    std::string display_text;
};

class Object;  // the object layer (documents with objects) lives elsewhere

class Host {
  public:
    Host();
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;
    static Host &current();

    // ---- configuration -------------------------------------------------
    // Version served per table name; a table not listed is missing.
    std::map<std::string, std::uint32_t> served;
    // What AcroSupport entry 103 answers instead of the version served.
    std::optional<std::uint32_t> table_version_answer;
    bool refuse_registration = false;
    // Allocations from this index on fail (0: all of them).
    std::size_t fail_allocations_from = SIZE_MAX;
    void raise_on_next_call(TableId table, int selector);
    // The next call of that entry answers no object (the object entries).
    void answer_none_on_next_call(TableId table, int selector);
    bool answers_none(TableId table, int selector);
    std::vector<std::string> appearance_names;

    // ---- what happened ---------------------------------------------------
    std::vector<Ask> asks;
    std::vector<Call> calls;
    std::size_t calls_of(TableId table, int selector) const;
    std::size_t live_callbacks() const { return callbacks_.size(); }
    std::size_t callbacks_made() const { return callbacks_made_; }
    int working_copies = 0;  // made minus destroyed
    int open_lists = 0;      // appearance list opened minus closed
    std::size_t allocations = 0;
    SigHandlerRecord *registered = nullptr;
    int unregistrations = 0;
    std::string atom_text(HostAtom atom) const;
    HostAtom atom(const std::string &text);  // as Core entry 5 answers
    std::optional<HostAtom> known_atom(const std::string &text) const;

    // ---- host things -------------------------------------------------------
    HostText make_text(const std::string &s);
    static std::string text(HostText t);
    void *alloc(std::size_t size);
    Container *make_container();
    Document *make_document(const std::string &path);
    HostTable table(TableId id) const;

    // ---- driving the plug-in ---------------------------------------------
    void load(const std::string &library_path);
    // Drives a plug-in linked into the test instead of a loaded one.
    void use(PlugInMainProc plugin_main) { plugin_main_ = plugin_main; }
    bool plugin_main(std::uint32_t host_version, std::uint32_t *answered, HandshakeProc *handshake,
                     void *host_data);
    bool handshake(std::uint32_t version = kHandshakeVersion,
                   std::uint32_t record_version = kHandshakeVersion);
    bool answer_handshake(std::uint32_t version = kHandshakeVersion);
    bool export_tables();
    bool import_tables();
    bool init();
    bool unload();
    // PlugInMain, handshake, answer, export, import and init, all true.
    bool start();
    HandshakeRecord &handshake_record() { return handshake_record_; }
    EntryRecord &entry_record() { return entry_record_; }

    // The function behind a callback the plug-in made.
    PluginProc callback(HostCallback cb) const;
    template <typename Fn>
    Fn callback_as(HostCallback cb) const {
        return reinterpret_cast<Fn>(callback(cb));
    }
    // The function of a handler slot (1-based) of the registered record.
    template <typename Fn>
    Fn slot(int n) const {
        return callback_as<Fn>(registered->slots[n - 1]);
    }

    // ---- used by the entries ----------------------------------------------
    void enter(TableId table, int selector);
    HostCallback make_callback(PluginProc fn);
    void destroy_callback(HostCallback cb);
    HostTable fetch(HostAtom name, std::uint32_t version);
    std::uint32_t version_of(HostTable table) const;
    const char *arena_c_string(const std::string &s);

  private:
    void build_tables();

    std::vector<std::vector<HostEntry>> tables_;
    std::optional<Call> raise_;
    std::optional<Call> none_;
    std::map<HostCallback, PluginProc> callbacks_;
    std::size_t callbacks_made_ = 0;
    std::uintptr_t next_callback_ = 0x1000;
    std::map<std::string, HostAtom> atoms_;
    std::vector<std::string> atom_names_;
    std::deque<std::string> texts_;
    std::deque<std::string> c_strings_;
    std::vector<std::pair<void *, std::size_t>> memory_;
    std::deque<Container> containers_;
    std::deque<Document> documents_;
    void *library_ = nullptr;
    PlugInMainProc plugin_main_ = nullptr;
    HandshakeProc handshake_ = nullptr;
    EntryRecord entry_record_{};
    HandshakeRecord handshake_record_{};
};

}  // namespace morvane::pdf::standin

#endif
