/*
 * Implements the callbacks of the signature handler "Morvane.Kestrune" and its registration with
 * the host. fill_record builds one engine and wraps each function of kSlots in a host callback,
 * storing both in the shared record g_record. RegisterSigHandler hands that record to the host,
 * and UnregisterSigHandler withdraws it and tears it down. Callbacks given a null engine fall back
 * to the record's engine through engine_or_record. Failures inside callback bodies are caught, and
 * guarded leaves the handler's error text in the engine, which the "exception" text property later
 * reports.
 */
#include "dshandler.h"

#include <cstring>
#include <new>
#include <string>

#include "appearance.h"
#include "fixed_data.h"
#include "host_tables.h"
#include "port.h"

namespace morvane::pdf {

namespace {
// Answered for the handler-name text properties, and made into the atom that GetAtomProperty
// answers once RegisterSigHandler has run.
constexpr const char *kHandlerName = "Morvane.Kestrune";
// The line stays the literal text; only the file is filled in.
constexpr const char *kErrorText = "Error at File: " __FILE__ " , Line: __LINE__";
// Shown by PerformOperation when the document's file is read-only; the operation then fails.
constexpr const char *kReadOnlyText =
    "File is read only and cannot support the addition of a signature.  Save a copy of the PDF "
    "to a location permitting editing and then try signing again.";
// Answered for the "exception" property only when the engine holds no error text and the index is
// -1.
constexpr const char *kBadParameterText = "A parameter had an incorrect value. ";
// GetValidityText answers the first text for types 8 and 9 and the second for type 10.
constexpr const char *kValidText = "Kestrune Signature appears to be VALID.";
constexpr const char *kInvalidText = "Kestrune Signature appears to be INVALID.";
// Failure value of most engine callbacks; guarded returns it after storing the error text.
constexpr std::int32_t kFailed = -1;

// The one record handed to the host, holding its size, the engine and the callback slots, with
// slot n at index n - 1. fill_record fills it and clear_record resets it.
SigHandlerRecord g_record;
// Stays kNullAtom until RegisterSigHandler runs, so GetAtomProperty answers kNullAtom before that.
HostAtom g_handler_atom = kNullAtom;
// Set only after fill_record has built the engine and every callback; UnregisterSigHandler clears
// it.
bool fbHandlerIsInit = false;
// True from a registration the host accepted until UnregisterSigHandler; while it holds,
// RegisterSigHandler refuses to register again.
bool fbHandlerIsRegistered = false;

// Raised inside a callback body when an operation needs a log-in.
struct NotLoggedIn {};
// Raised inside a callback body when host memory cannot be had.
struct NoHostMemory {};

// Runs a callback body; any failure stores the handler's error text in the
// engine and answers the failure value.
template <typename Body>
std::int32_t guarded(SigEngine *engine, std::int32_t failure, Body body) {
    // Host errors, NotLoggedIn and NoHostMemory are caught alike; store_callback_failure skips a
    // null engine, so the text is kept only when there is one.
    try {
        return body();
    } catch (...) {
        store_callback_failure(engine);
        return failure;
    }
}

SigEngine *new_engine() {
    // nothrow new, so a shortage yields null instead of an exception; NewEngine hands that null to
    // the host, and fill_record stops.
    return new (std::nothrow) SigEngine(true);
}

// ---- callbacks -----------------------------------------------------------

SigEngineRef NewEngine() {
    return new_engine();
}

void DestroyEngine(SigEngineRef ref) {
    if (ref == nullptr) {
        return;
    }
    // Forgetting the record's engine here keeps clear_record from deleting the same engine a
    // second time.
    if (g_record.engine == ref) {
        g_record.engine = nullptr;
    }
    delete as_engine(ref);
}

HostBool GetBoolProperty(SigEngineRef ref, const char *name, HostBool def) {
    try {
        SigEngine *engine = engine_or_record(ref);
        if (engine == nullptr || name == nullptr) {
            return def;
        }
        struct Rule {
            const char *name;
            HostBool answer;
        };
        // Fixed answers, checked before the state-dependent names, so a name listed here never
        // reaches the isLoggedIn test. Names not found anywhere answer def.
        static constexpr Rule kRules[] = {
            {"signVisible", 1},     {"signInvisible", 1},
            {"signAuthor", 1},      {"docEncrypt", 0},
            {"docDecrypt", 0},      {"exportContact", 1},
            {"signPKCS1", 0},       {"signPKCS7", 1},
            {"signPKCS1Digest", 0}, {"signPKCS7DetachedDigest", 0},
            {"signFDF", 1},         {"signCustomAP", 1},
            {"hashSHA256", 1},
        };
        for (const Rule &rule : kRules) {
            if (std::strcmp(name, rule.name) == 0) {
                return rule.answer;
            }
        }
        if (std::strcmp(name, "isLoggedIn") == 0) {
            return engine->logged_in != 0 ? 1 : 0;
        }
        if (std::strcmp(name, "userInterface") == 0) {
            // Passed through as stored, not reduced to 0 or 1.
            return engine->user_interface;
        }
        return def;
    } catch (...) {
        return def;
    }
}

// The engine is ignored; both handler-name properties answer the atom that RegisterSigHandler
// stored.
HostAtom GetAtomProperty(SigEngineRef, const char *name) {
    if (name != nullptr && (std::strcmp(name, "DigSigHandlerName") == 0 ||
                            std::strcmp(name, "PubSecHandlerName") == 0)) {
        return g_handler_atom;
    }
    return kNullAtom;
}

// The host's list of stored appearances, closed again on every path.
class AppearanceList {
  public:
    // The list is opened on construction and closed in the destructor, so a count that raises
    // still closes it. A failure while closing is swallowed because a destructor must not throw.
    AppearanceList() { hc::open_appearance_list(); }
    ~AppearanceList() {
        try {
            hc::close_appearance_list();
        } catch (...) {
        }
    }
    AppearanceList(const AppearanceList &) = delete;
    AppearanceList &operator=(const AppearanceList &) = delete;
    std::int32_t count() { return hc::appearance_count(); }
};

std::int32_t GetInt32Property(SigEngineRef ref, const char *name, std::int32_t def) {
    try {
        if (name == nullptr) {
            return def;
        }
        // Answered before the engine check, so "version" is 1 even when no engine exists.
        if (std::strcmp(name, "version") == 0) {
            return 1;
        }
        if (engine_or_record(ref) == nullptr) {
            return def;
        }
        if (std::strcmp(name, "appearances") == 0) {
            AppearanceList list;
            return list.count();
        }
        return def;
    } catch (...) {
        return def;
    }
}

HostText GetTextProperty(SigEngineRef ref, const char *name, std::int32_t index) {
    try {
        if (name == nullptr) {
            return nullptr;
        }
        // The name properties need no engine; every other name does.
        if (std::strcmp(name, "PubSecHandlerName") == 0 ||
            std::strcmp(name, "DigSigHandlerName") == 0 || std::strcmp(name, "uiName") == 0) {
            return hc::text(kHandlerName);
        }
        SigEngine *engine = engine_or_record(ref);
        if (engine == nullptr) {
            return nullptr;
        }
        if (std::strcmp(name, "appearances") == 0) {
            AppearanceList list;
            std::int32_t length = list.count();
            // For example, with 3 stored appearances only indices 0 to 2 give a name; any other
            // index answers null.
            if (index >= 0 && index < length) {
                return hc::appearance_name(index);
            }
            return nullptr;
        }
        if (std::strcmp(name, "exception") == 0) {
            // After a failed callback the engine holds a copy of kErrorText, so any index answers
            // a copy of it. With no text stored, index -1 answers kBadParameterText and other
            // indices answer null.
            bool empty = engine->error_text == nullptr || hc::text_is_empty(engine->error_text);
            if (empty && index == -1) {
                return hc::text(kBadParameterText);
            }
            return engine->error_text != nullptr ? hc::text_copy(engine->error_text) : nullptr;
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

// The document leads to its file, its path and then its display text; with no display text the
// document counts as writable.
bool document_is_read_only(HostDoc doc) {
    HostFile file = hc::file_of_doc(doc);
    HostPath path = hc::file_path(file);
    const char *display = hc::display_text(path);
    if (display == nullptr) {
        return false;
    }
    return port::is_read_only(std::string(display));
}

std::int32_t PerformOperation(SigEngineRef ref, HostDoc doc, std::int32_t op, void *, void *,
                              HostBool ui) {
    SigEngine *engine = engine_or_record(ref);
    if (engine == nullptr) {
        return kFailed;
    }
    return guarded(engine, kFailed, [&]() -> std::int32_t {
        // This check runs before the operation number is looked at, so even an unknown op fails on
        // a read-only file. A null document skips the check.
        if (doc != nullptr && document_is_read_only(doc)) {
            port::message_box(kReadOnlyText, nullptr, false);
            return kFailed;
        }
        switch (op) {
            case 1:
            case 3:
            case 5:
            case 7:
            case 9:
            case 11:
            case 12:
                // With ui set, these operations log the engine in on the spot. Without ui and
                // without a prior log-in, NotLoggedIn is thrown and guarded answers kFailed with
                // the error text stored.
                if (engine->logged_in == 0 && ui != 0) {
                    engine->logged_in = 1;
                }
                if (engine->logged_in == 0) {
                    throw NotLoggedIn{};
                }
                return 1;
            case 0:
            case 2:
            case 4:
            case 6:
            case 10:
            case 13:
            case 14:
            case 15:
            case 16:
            case 17:
            case 18:
                return 1;
            default:
                return 0;  // 8, negative numbers and everything above 18
        }
    });
}

// Answers 1 whenever an engine can be found, whatever the value.
std::int32_t AnswerIntRequest(SigEngineRef ref, std::int32_t) {
    return engine_or_record(ref) != nullptr ? 1 : kFailed;
}

std::int32_t IsOperationReady(SigEngineRef ref, std::int32_t op) {
    SigEngine *engine = engine_or_record(ref);
    if (engine == nullptr) {
        return kFailed;
    }
    // Ops 0, 4, 5, 6, 10, 13 and 14 are always ready, the log-in group is ready only once
    // logged_in is set, and every other number answers 0.
    switch (op) {
        case 0:
        case 4:
        case 5:
        case 6:
        case 10:
        case 13:
        case 14:
            return 1;
        case 1:
        case 2:
        case 3:
        case 7:
        case 9:
        case 11:
        case 12:
            return engine->logged_in != 0 ? 1 : 0;
        default:
            return 0;
    }
}

// Here success is 0 and a missing engine answers -2.
std::int32_t AnswerDataRequest(SigEngineRef ref, std::int32_t, void *, HostBool) {
    return engine_or_record(ref) != nullptr ? 0 : -2;
}

// The bytes are copied into host-allocated memory for the host to hold. An allocation failure
// throws NoHostMemory, which guarded turns into kFailed.
void *host_copy(const void *bytes, std::size_t length) {
    void *memory = hc::alloc(length);
    if (memory == nullptr) {
        throw NoHostMemory{};
    }
    std::memcpy(memory, bytes, length);
    return memory;
}

std::int32_t GetSignatureInfo(SigEngineRef ref, SignatureInfoRecord *record) {
    SigEngine *engine = engine_or_record(ref);
    // extra is checked up front because the appearance type is written through it.
    if (engine == nullptr || record == nullptr || record->extra == nullptr) {
        return kFailed;
    }
    return guarded(engine, kFailed, [&]() -> std::int32_t {
        std::span<const unsigned char> cert = signer_certificate();
        // The certificate goes into the certificates container under key "0", with its size as a
        // 32-bit length.
        void *cert_copy = host_copy(cert.data(), cert.size());
        hc::container_put_bytes(record->certificates, "0", cert_copy,
                                static_cast<std::int32_t>(cert.size()));
        record->filled = 1;
        record->reserved = 0;
        static constexpr char kType[] = "DocSignAP";
        // sizeof counts the terminating NUL, so the host copy is a complete C string.
        char *type = static_cast<char *>(host_copy(kType, sizeof kType));
        hc::container_put_text(record->extra->appearance, "type", type);
        return 1;
    });
}

std::int32_t LogIn(SigEngineRef ref, std::uint64_t, void *, HostBool ui) {
    SigEngine *engine = engine_or_record(ref);
    if (engine == nullptr) {
        return kFailed;
    }
    // Without ui nothing changes and 0 is answered. With ui the engine is marked logged in, which
    // opens the log-in group of PerformOperation and IsOperationReady.
    if (ui == 0) {
        return 0;
    }
    engine->logged_in = 1;
    return 1;
}

std::int32_t GetSignatureValue(SigEngineRef ref, SignatureValueRecord *record) {
    SigEngine *engine = engine_or_record(ref);
    if (engine == nullptr || record == nullptr) {
        return kFailed;
    }
    return guarded(engine, kFailed, [&]() -> std::int32_t {
        // Any other kind pair is answered with success and leaves the record untouched.
        if (record->kind != 2 || record->second_kind != 3) {
            return 1;
        }
        std::span<const unsigned char> value = signature_value();
        // length is set even when want_bytes is 0 and only the size is asked for.
        record->length = static_cast<std::uint32_t>(value.size());
        if (record->want_bytes != 0) {
            try {
                record->value = host_copy(value.data(), value.size());
            } catch (...) {
                record->value = nullptr;
                record->length = 0;
                throw;
            }
        }
        return 1;
    });
}

std::int32_t ValidateSignature(SigEngineRef ref, ValidationRecord *record) {
    SigEngine *engine = engine_or_record(ref);
    if (engine == nullptr || record == nullptr) {
        return kFailed;
    }
    return guarded(engine, kFailed, [&]() -> std::int32_t {
        // The same three status values are written on every call. GetAppearanceLabel maps digest 7
        // to the valid label.
        hc::container_put_int(record->status, "digest", 7);
        hc::container_put_int(record->status, "trustFlags", 0xFFFF);
        hc::container_put_int(record->status, "id", 4);
        return 1;
    });
}

// A working copy of the host's container, destroyed on every path.
class WorkingCopy {
  public:
    // The copy is destroyed in the destructor, and a failure there is swallowed.
    explicit WorkingCopy(HostContainer c) : copy_(hc::container_copy(c)) {}
    ~WorkingCopy() {
        try {
            hc::container_destroy(copy_);
        } catch (...) {
        }
    }
    WorkingCopy(const WorkingCopy &) = delete;
    WorkingCopy &operator=(const WorkingCopy &) = delete;

  private:
    HostContainer copy_;
};

HostText GetValidityText(HostContainer values, std::int32_t type, std::int32_t) {
    try {
        // If making the copy raises, the catch answers null before type is examined.
        WorkingCopy copy(values);
        if (type == 8 || type == 9) {
            return hc::text(kValidText);
        }
        if (type == 10) {
            return hc::text(kInvalidText);
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Each output is zeroed only when its pointer is given.
void ClearOutputs(HostBool, std::uint64_t *first, std::uint64_t *second) {
    if (second != nullptr) {
        *second = 0;
    }
    if (first != nullptr) {
        *first = 0;
    }
}

HostAtom GetAppearanceLabel(HostContainer values, std::int32_t type) {
    try {
        if (type == 1) {
            // A missing digest reads as 0 and gives the unknown label. Digest 7, as written by
            // ValidateSignature, gives the valid label for type 1, while 3 or 6 gives the invalid
            // label only for type 3.
            std::int32_t digest = hc::container_get_int(values, "digest", 0);
            if (digest >= 0 && digest <= 2) {
                return hc::atom("DocSign Signature Unknown");
            }
            if (digest == 4 || digest == 5 || digest == 7) {
                return hc::atom("DocSign Signature Valid");
            }
            return kNullAtom;
        }
        if (type == 3) {
            std::int32_t digest = hc::container_get_int(values, "digest", 0);
            if (digest == 3 || digest == 6) {
                return hc::atom("DocSign Signature Invalid");
            }
        }
        return kNullAtom;
    } catch (...) {
        return kNullAtom;
    }
}

std::int32_t AnswerDataNotice(SigEngineRef ref, std::int32_t, void *data, HostBool) {
    return engine_or_record(ref) != nullptr && data != nullptr ? 1 : kFailed;
}

std::int32_t AnswerDataQuery(SigEngineRef ref, void *a, std::int32_t, void *b, void *c, HostBool) {
    // All three pointers must be present; here success is 0.
    bool ok = engine_or_record(ref) != nullptr && a != nullptr && b != nullptr && c != nullptr;
    return ok ? 0 : kFailed;
}

std::int32_t AnswerDataItem(SigEngineRef ref, void *data, HostBool) {
    return engine_or_record(ref) != nullptr && data != nullptr ? 1 : kFailed;
}

struct SlotFunction {
    int slot;
    PluginProc fn;
};

// Each callback is cast to the host's generic function type, so the host has to call every slot
// through the matching slot:: signature.
template <typename F>
PluginProc as_proc(F fn) {
    return reinterpret_cast<PluginProc>(fn);
}

// Slot numbers are 1-based. Numbers left out of this list keep null callbacks after fill_record
// resets the record.
const SlotFunction kSlots[] = {
    {slot_no::kNewEngine, as_proc(&NewEngine)},
    {slot_no::kDestroyEngine, as_proc(&DestroyEngine)},
    {slot_no::kGetBoolProperty, as_proc(&GetBoolProperty)},
    {slot_no::kGetAtomProperty, as_proc(&GetAtomProperty)},
    {slot_no::kGetInt32Property, as_proc(&GetInt32Property)},
    {slot_no::kGetTextProperty, as_proc(&GetTextProperty)},
    {slot_no::kPerformOperation, as_proc(&PerformOperation)},
    {slot_no::kAnswerIntRequest, as_proc(&AnswerIntRequest)},
    {slot_no::kIsOperationReady, as_proc(&IsOperationReady)},
    {slot_no::kAnswerDataRequest, as_proc(&AnswerDataRequest)},
    {slot_no::kGetSignatureInfo, as_proc(&GetSignatureInfo)},
    {slot_no::kLogIn, as_proc(&LogIn)},
    {slot_no::kGetSignatureValue, as_proc(&GetSignatureValue)},
    {slot_no::kValidateSignature, as_proc(&ValidateSignature)},
    {slot_no::kGetValidityText, as_proc(&GetValidityText)},
    {slot_no::kClearOutputs, as_proc(&ClearOutputs)},
    {slot_no::kGetAppearanceLabel, as_proc(&GetAppearanceLabel)},
    {slot_no::kCreateSignatureAppearance, as_proc(&CreateSignatureAppearance)},
    {slot_no::kAnswerDataNotice, as_proc(&AnswerDataNotice)},
    {slot_no::kAnswerDataQuery, as_proc(&AnswerDataQuery)},
    {slot_no::kAnswerDataItem, as_proc(&AnswerDataItem)},
};

// Destroys every callback the record holds and the record's engine, and
// zeroes the record. Host failures on the way are passed over.
void clear_record() {
    // The engine goes first. Deleting null does nothing, so a record whose engine DestroyEngine
    // already removed is still handled.
    delete as_engine(g_record.engine);
    g_record.engine = nullptr;
    for (HostCallback &cb : g_record.slots) {
        if (cb != nullptr) {
            try {
                hc::destroy_callback(cb);
            } catch (...) {
            }
        }
    }
    // The reset zeroes the size and every slot, so the next fill_record starts from nothing.
    g_record = SigHandlerRecord{};
}

bool fill_record() {
    // Resetting first leaves no stale callbacks if a step fails part-way.
    g_record = SigHandlerRecord{};
    SigEngine *engine = new_engine();
    if (engine == nullptr) {
        return false;
    }
    g_record.size = sizeof(SigHandlerRecord);
    g_record.engine = engine;
    try {
        for (const SlotFunction &s : kSlots) {
            // Slot s.slot lands at index s.slot - 1. If the host raises for one slot, clear_record
            // destroys the callbacks already made and the engine.
            g_record.slots[s.slot - 1] = hc::make_callback(s.fn);
        }
    } catch (...) {
        clear_record();
        return false;
    }
    fbHandlerIsInit = true;
    return true;
}
}  // namespace

SigHandlerRecord &handler_record() {
    return g_record;
}
bool handler_is_init() {
    return fbHandlerIsInit;
}
bool handler_is_registered() {
    return fbHandlerIsRegistered;
}
HostAtom handler_atom() {
    return g_handler_atom;
}
const char *handler_error_text() {
    return kErrorText;
}

SigEngine *engine_or_record(SigEngineRef engine) {
    // A null reference falls back to the record's engine, which is itself null before fill_record
    // and after clear_record; callers then answer their default or failure value.
    return engine != nullptr ? as_engine(engine) : as_engine(g_record.engine);
}

void SetEngineError(SigEngine *engine, HostText text) {
    // The copy replaces whatever text was stored before.
    engine->error_text = hc::text_copy(text);
}

void store_callback_failure(SigEngine *engine) noexcept {
    if (engine == nullptr) {
        return;
    }
    try {
        // noexcept depends on this catch: a host failure while making or copying the text is
        // dropped, and the engine keeps its previous text.
        SetEngineError(engine, hc::text(kErrorText));
    } catch (...) {
    }
}

bool RegisterSigHandler() {
    // The atom is made before any check, so handler_atom and GetAtomProperty answer it even when
    // registration is refused.
    g_handler_atom = hc::atom(kHandlerName);
    const HostState &h = host();
    // All three host tables must have been fetched, and a second registration is refused.
    if (h.pub_sec.table == nullptr || h.dig_sig.table == nullptr || h.forms.table == nullptr ||
        fbHandlerIsRegistered) {
        return false;
    }
    // A record kept from an earlier init is reused instead of being rebuilt.
    if (!fbHandlerIsInit && !fill_record()) {
        return false;
    }
    bool accepted = false;
    try {
        accepted = hc::register_handler(&g_record);
    } catch (...) {
        accepted = false;
    }
    if (!accepted) {
        // A refused registration tears the record down. fbHandlerIsRegistered is still false here,
        // so only clear_record runs, and the next attempt rebuilds the record.
        UnregisterSigHandler();
        return false;
    }
    fbHandlerIsRegistered = true;
    return true;
}

void UnregisterSigHandler() {
    // Only a built record is withdrawn and cleared. The host is told to drop it only if it took
    // it, and host errors there are passed over.
    if (fbHandlerIsInit) {
        if (fbHandlerIsRegistered) {
            try {
                hc::unregister_handler(&g_record);
            } catch (...) {
            }
        }
        fbHandlerIsRegistered = false;
        clear_record();
    }
    fbHandlerIsInit = false;
}

}  // namespace morvane::pdf
