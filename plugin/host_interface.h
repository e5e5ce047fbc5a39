// Interface between the PDF host application and the signature plug-in.
//
// The host hands out its services as function tables: arrays of entry
// pointers fetched by table name and version. An entry is called by its
// position in the table (its selector); position 0 is never used. This
// header names the tables, the selectors and the prototype of every entry the
// plug-in calls, the callback types the host calls back through, and the
// host records the plug-in reads and writes. Plug-in and test host both use
// it. Where the host's own interface leaves a detail open, the choice made
// here is ours:
//
// - Handles of host things (documents, texts, containers, streams, ...) are
//   opaque pointers; Cos objects and annotations are 8-byte values.
// - A host error (the host "raising") reaches the plug-in as a C++ exception
//   of type HostError thrown out of the entry.
// - Booleans the host exchanges are 16-bit; results of handler callbacks are
//   32-bit integers.
#ifndef MORVANE_PLUGIN_HOST_INTERFACE_H
#define MORVANE_PLUGIN_HOST_INTERFACE_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace morvane::pdf {

// ---- basic host types -------------------------------------------------------

using HostBool = std::uint16_t;
using HostAtom = std::uint16_t;
constexpr HostAtom kNullAtom = 0xFFFF;
using Fixed = std::int32_t;  // 16.16 fixed point, 0x10000 == 1.0
constexpr Fixed kFixedOne = 0x10000;

using ExtensionId = void *;
using HostEntry = void (*)();         // one entry of a host table
using HostTable = const HostEntry *;  // table[selector]
using PluginProc = void (*)();        // a plug-in function as the host keeps it
struct HostCallbackRec;
using HostCallback = HostCallbackRec *;  // made by Core entry 8

struct HostTextRec;
using HostText = HostTextRec *;
struct HostContainerRec;
using HostContainer = HostContainerRec *;
struct HostDocRec;
using HostDoc = HostDocRec *;
struct HostFileRec;
using HostFile = HostFileRec *;
struct HostPathRec;
using HostPath = HostPathRec *;
struct HostFileSysRec;
using HostFileSys = HostFileSysRec *;
struct HostStreamRec;
using HostStream = HostStreamRec *;
struct HostCosDocRec;
using HostCosDoc = HostCosDocRec *;
struct HostDocViewRec;
using HostDocView = HostDocViewRec *;
struct HostPageViewRec;
using HostPageView = HostPageViewRec *;
struct HostPageRec;
using HostPage = HostPageRec *;

// An object of the host's object layer (or an annotation, which is one).
// id 0 is "no object"; a null object is a real object of type kCosNull.
struct CosObj {
    std::uint64_t id;
};
static_assert(sizeof(CosObj) == 8);
inline bool operator==(CosObj a, CosObj b) {
    return a.id == b.id;
}

// Object types answered by Cos entry 2. Null and array are the host's
// numbers; the others are ours.
enum CosType : std::int32_t {
    kCosNull = 0,
    kCosInteger = 1,
    kCosFixed = 2,
    kCosBoolean = 3,
    kCosName = 4,
    kCosString = 5,
    kCosDict = 6,
    kCosArray = 7,
    kCosStream = 8,
};

// Rectangle in the host's order: left, top, right, bottom.
struct FixedRect {
    Fixed left, top, right, bottom;
};
static_assert(sizeof(FixedRect) == 16);
// Matrix a, b, c, d, h, v; identity 1, 0, 0, 1, 0, 0.
struct FixedMatrix {
    Fixed a, b, c, d, h, v;
};
static_assert(sizeof(FixedMatrix) == 24);

// A host error, thrown out of any entry.
class HostError : public std::runtime_error {
  public:
    explicit HostError(const char *what, std::int32_t code = 0)
        : std::runtime_error(what), code_(code) {}
    std::int32_t code() const { return code_; }

  private:
    std::int32_t code_;
};

// ---- table names, versions and selectors -----------------------------------

constexpr std::uint32_t kHandshakeVersion = 0x20000;
constexpr std::uint32_t kNoTableVersion = 0xFFFFFFFFu;  // AcroSupport 103: none

namespace table {
constexpr const char *kCore = "Core";
constexpr const char *kAcroSupport = "AcroSupport";
constexpr const char *kCos = "Cos";
constexpr const char *kPDModel = "PDModel";
constexpr const char *kPDFEditWrite = "PDFEditWrite";
constexpr const char *kPDFEditRead = "PDFEditRead";
constexpr const char *kPDSysFont = "PDSysFont";
constexpr const char *kPagePDEContent = "PagePDEContent";
constexpr const char *kAcroView = "AcroView";
constexpr const char *kPDSWrite = "PDSWrite";
constexpr const char *kPDSRead = "PDSRead";
constexpr const char *kWin = "Win";
constexpr const char *kASExtra = "ASExtra";
constexpr const char *kPubSec = "PubSecHFT";
constexpr const char *kDigSig = "DigSigHFT";
constexpr const char *kForms = "Forms";
}  // namespace table

namespace sel {
namespace core {
constexpr int kAtomFromText = 5;
constexpr int kMakeCallback = 8;
constexpr int kDestroyCallback = 9;
constexpr int kFetchTable = 10;
}  // namespace core
namespace acro_support {
constexpr int kAlloc = 1;
constexpr int kMatrixConcat = 16;
constexpr int kDisplayText = 22;
constexpr int kFilePath = 37;
constexpr int kMemoryReadStream = 41;
constexpr int kStreamClose = 45;
constexpr int kTableVersion = 103;
constexpr int kFixedToFloat = 110;
}  // namespace acro_support
namespace as_extra {
constexpr int kTextFromCString = 10;
constexpr int kTextCopy = 37;
constexpr int kContainerDestroy = 43;
constexpr int kContainerGetInt = 51;
constexpr int kContainerPutInt = 52;
constexpr int kContainerPutText = 68;
constexpr int kContainerPutBytes = 75;
constexpr int kContainerCopy = 80;
constexpr int kTextIsEmpty = 90;
}  // namespace as_extra
namespace acro_view {
constexpr int kDocViewOfDoc = 358;
constexpr int kPageViewOfDocView = 49;
constexpr int kPageOfPageView = 109;
}  // namespace acro_view
namespace pd_model {
constexpr int kAnnotRect = 17;
constexpr int kAnnotFromObj = 27;
constexpr int kCosDocOfDoc = 78;
constexpr int kFileOfDoc = 79;
constexpr int kPageRotation = 142;
}  // namespace pd_model
namespace cos {
constexpr int kType = 2;
constexpr int kDocOfObj = 5;
constexpr int kNewNull = 6;
constexpr int kNewInteger = 7;
constexpr int kNewFixed = 8;
constexpr int kNewName = 10;
constexpr int kNewArray = 12;
constexpr int kNewDict = 13;
constexpr int kNewStream = 14;
constexpr int kFixedValue = 17;
constexpr int kDictGet = 21;
constexpr int kDictPut = 22;
constexpr int kDictKnown = 24;
constexpr int kArrayGet = 25;
constexpr int kArrayInsert = 26;
constexpr int kArrayPut = 27;
constexpr int kStreamDict = 31;
constexpr int kCopy = 51;
constexpr int kDictPutKeyString = 87;
}  // namespace cos
namespace pub_sec {
constexpr int kRegisterHandler = 1;
constexpr int kUnregisterHandler = 2;
constexpr int kOpenAppearanceList = 8;
constexpr int kCloseAppearanceList = 9;
constexpr int kAppearanceCount = 11;
constexpr int kAppearanceName = 13;
}  // namespace pub_sec
namespace dig_sig {
constexpr int kLayeredAppearance = 42;
constexpr int kStreamAppearance = 53;
}  // namespace dig_sig
namespace forms {
constexpr int kFieldValue8 = 38;
constexpr int kFieldValues24 = 40;
}  // namespace forms
}  // namespace sel

// ---- records -----------------------------------------------------------------

struct SigHandlerRecord;
struct AppearanceRequest;
struct LayeredAppearanceRecord;
struct StreamAppearanceRecord;

// Handed to the handshake function that PlugInMain returns.
struct EntryRecord {
    std::uint32_t version;  // must be kHandshakeVersion
    std::uint32_t reserved;
    ExtensionId extension;
    HostTable core;
    HostCallback answer_handshake;  // written by the plug-in
};
static_assert(offsetof(EntryRecord, version) == 0x00);
static_assert(offsetof(EntryRecord, extension) == 0x08);
static_assert(offsetof(EntryRecord, core) == 0x10);
static_assert(offsetof(EntryRecord, answer_handshake) == 0x18);

struct HandshakeRecord {
    std::uint8_t host[6];  // the host's; left alone
    HostAtom extension_name;
    HostCallback export_tables;
    HostCallback import_tables;
    HostCallback init;
    HostCallback unload;
};
static_assert(offsetof(HandshakeRecord, extension_name) == 0x06);
static_assert(offsetof(HandshakeRecord, export_tables) == 0x08);
static_assert(offsetof(HandshakeRecord, import_tables) == 0x10);
static_assert(offsetof(HandshakeRecord, init) == 0x18);
static_assert(offsetof(HandshakeRecord, unload) == 0x20);

constexpr int kHandlerSlots = 32;
struct SigHandlerRecord {
    std::uint64_t size;  // 296
    std::uint64_t reserved[3];
    void *engine;
    HostCallback slots[kHandlerSlots];  // slot n at slots[n - 1]
};
static_assert(offsetof(SigHandlerRecord, engine) == 0x20);
static_assert(offsetof(SigHandlerRecord, slots) == 0x28);
static_assert(sizeof(SigHandlerRecord) == 296);

// Second record of the signature information; receives the appearance type.
struct SignatureInfoExtra {
    std::uint8_t host[0x30];
    HostContainer appearance;
};
static_assert(offsetof(SignatureInfoExtra, appearance) == 0x30);

struct SignatureInfoRecord {
    std::uint8_t host[0x28];
    std::int32_t filled;    // set to 1
    std::int32_t reserved;  // set to 0
    HostContainer certificates;
    std::uint8_t host2[0x18];
    SignatureInfoExtra *extra;
};
static_assert(offsetof(SignatureInfoRecord, filled) == 0x28);
static_assert(offsetof(SignatureInfoRecord, reserved) == 0x2C);
static_assert(offsetof(SignatureInfoRecord, certificates) == 0x30);
static_assert(offsetof(SignatureInfoRecord, extra) == 0x50);

struct SignatureValueRecord {
    std::uint8_t host[8];
    std::int32_t kind;         // value supplied only when 2
    std::int32_t second_kind;  // ... and this is 3
    std::uint8_t host2[0x10];
    HostBool want_bytes;
    std::uint8_t host3[6];
    void *value;           // written: host memory
    std::uint32_t length;  // written
    std::uint32_t host4;
};
static_assert(offsetof(SignatureValueRecord, kind) == 0x08);
static_assert(offsetof(SignatureValueRecord, second_kind) == 0x0C);
static_assert(offsetof(SignatureValueRecord, want_bytes) == 0x20);
static_assert(offsetof(SignatureValueRecord, value) == 0x28);
static_assert(offsetof(SignatureValueRecord, length) == 0x30);

struct ValidationRecord {
    std::uint8_t host[0x38];
    HostContainer status;
};
static_assert(offsetof(ValidationRecord, status) == 0x38);

struct AppearanceRequest {
    std::uint8_t host[0x10];
    HostDoc document;
    std::uint8_t host2[8];
    CosObj field;
};
static_assert(offsetof(AppearanceRequest, document) == 0x10);
static_assert(offsetof(AppearanceRequest, field) == 0x20);

// Layered signature appearance, handed to DigSigHFT entry 42.
struct LayeredAppearanceRecord {
    HostCosDoc document;
    CosObj *layers;         // four
    FixedMatrix *matrices;  // four
    std::uint32_t zero1;
    std::uint16_t layer_count;  // 4
    std::uint16_t zero2;
    std::uint64_t *field_value8;
    std::uint8_t *field_value24a;
    std::uint8_t *field_value24b;
    Fixed width;
    Fixed height;
    std::int16_t rotation;
    std::uint8_t zero3[6];
    std::uint16_t *layer_flags;  // four
};
static_assert(offsetof(LayeredAppearanceRecord, layers) == 0x08);
static_assert(offsetof(LayeredAppearanceRecord, matrices) == 0x10);
static_assert(offsetof(LayeredAppearanceRecord, zero1) == 0x18);
static_assert(offsetof(LayeredAppearanceRecord, layer_count) == 0x1C);
static_assert(offsetof(LayeredAppearanceRecord, zero2) == 0x1E);
static_assert(offsetof(LayeredAppearanceRecord, field_value8) == 0x20);
static_assert(offsetof(LayeredAppearanceRecord, field_value24a) == 0x28);
static_assert(offsetof(LayeredAppearanceRecord, field_value24b) == 0x30);
static_assert(offsetof(LayeredAppearanceRecord, width) == 0x38);
static_assert(offsetof(LayeredAppearanceRecord, height) == 0x3C);
static_assert(offsetof(LayeredAppearanceRecord, rotation) == 0x40);
static_assert(offsetof(LayeredAppearanceRecord, layer_flags) == 0x48);
static_assert(sizeof(LayeredAppearanceRecord) == 80);

// Content-stream appearance, handed to DigSigHFT entry 53.
struct StreamAppearanceRecord {
    std::uint8_t zero1[8];
    CosObj stream;
    FixedRect box;
    std::uint8_t zero2[0x1A];
    std::uint16_t flag;  // 1
};
static_assert(offsetof(StreamAppearanceRecord, stream) == 0x08);
static_assert(offsetof(StreamAppearanceRecord, box) == 0x10);
static_assert(offsetof(StreamAppearanceRecord, flag) == 0x3A);
static_assert(sizeof(StreamAppearanceRecord) == 64);

// ---- entry prototypes ----------------------------------------------------------

namespace proc {
// Core
using AtomFromText = HostAtom (*)(const char *text);
using MakeCallback = HostCallback (*)(ExtensionId extension, PluginProc fn);
using DestroyCallback = void (*)(HostCallback cb);
using FetchTable = HostTable (*)(HostAtom name, std::uint32_t version);
// AcroSupport
using Alloc = void *(*)(std::size_t size);
using MatrixConcat = void (*)(FixedMatrix *out, const FixedMatrix *first,
                              const FixedMatrix *second);
using DisplayText = char *(*)(HostFileSys fs, HostPath path, std::uint32_t flags);
using FilePath = HostPath (*)(HostFile file);
using MemoryReadStream = HostStream (*)(const char *buffer, std::int32_t length);
using StreamClose = void (*)(HostStream stream);
using TableVersion = std::uint32_t (*)(HostTable table);
using FixedToFloat = float (*)(Fixed value);
// ASExtra
using TextFromCString = HostText (*)(const char *text);
using TextCopy = HostText (*)(HostText text);
using ContainerDestroy = void (*)(HostContainer c);
using ContainerGetInt = std::int32_t (*)(HostContainer c, const char *key, std::int32_t def);
using ContainerPutInt = void (*)(HostContainer c, const char *key, std::int32_t value);
using ContainerPutText = void (*)(HostContainer c, const char *key, char *text);
using ContainerPutBytes = void (*)(HostContainer c, const char *key, void *bytes,
                                   std::int32_t length);
using ContainerCopy = HostContainer (*)(HostContainer c);
using TextIsEmpty = HostBool (*)(HostText text);
// AcroView
using DocViewOfDoc = HostDocView (*)(HostDoc doc);
using PageViewOfDocView = HostPageView (*)(HostDocView view);
using PageOfPageView = HostPage (*)(HostPageView view);
// PDModel
using AnnotRect = void (*)(CosObj annot, FixedRect *out);
using AnnotFromObj = CosObj (*)(CosObj obj);
using CosDocOfDoc = HostCosDoc (*)(HostDoc doc);
using FileOfDoc = HostFile (*)(HostDoc doc);
using PageRotation = std::int16_t (*)(HostPage page);
// Cos
using Type = std::int32_t (*)(CosObj obj);
using DocOfObj = HostCosDoc (*)(CosObj obj);
using NewNull = CosObj (*)();
using NewInteger = CosObj (*)(HostCosDoc doc, HostBool indirect, std::int32_t value);
using NewFixed = CosObj (*)(HostCosDoc doc, HostBool indirect, Fixed value);
using NewName = CosObj (*)(HostCosDoc doc, HostBool indirect, HostAtom name);
using NewArray = CosObj (*)(HostCosDoc doc, HostBool indirect, std::int32_t count);
using NewDict = CosObj (*)(HostCosDoc doc, HostBool indirect, std::int32_t count);
using NewStream = CosObj (*)(HostCosDoc doc, HostBool indirect, HostStream stream,
                             std::int64_t start, HostBool encode, CosObj attributes,
                             CosObj encode_params, std::int64_t length);
using FixedValue = Fixed (*)(CosObj obj);
using DictGet = CosObj (*)(CosObj dict, HostAtom key);
using DictPut = void (*)(CosObj dict, HostAtom key, CosObj value);
using DictKnown = HostBool (*)(CosObj dict, HostAtom key);
using ArrayGet = CosObj (*)(CosObj array, std::int32_t index);
using ArrayInsert = void (*)(CosObj array, std::int32_t index, CosObj value);
using ArrayPut = void (*)(CosObj array, std::int32_t index, CosObj value);
using StreamDict = CosObj (*)(CosObj stream);
using Copy = CosObj (*)(CosObj obj, HostCosDoc doc, HostBool flag);
using DictPutKeyString = void (*)(CosObj dict, const char *key, CosObj value);
// PubSecHFT
using RegisterHandler = HostBool (*)(ExtensionId extension, SigHandlerRecord *record);
using UnregisterHandler = void (*)(SigHandlerRecord *record);
using OpenAppearanceList = void (*)(std::int32_t zero, HostBool one);
using CloseAppearanceList = void (*)();
using AppearanceCount = std::int32_t (*)();
using AppearanceName = HostText (*)(std::int32_t index);
// DigSigHFT
using LayeredAppearance = CosObj (*)(LayeredAppearanceRecord *record);
using StreamAppearance = CosObj (*)(HostCosDoc doc, FixedRect *box, StreamAppearanceRecord *record,
                                    void *none1, void *none2, std::uint64_t field_value,
                                    std::int32_t one);
// Forms
using FieldValue8 = void (*)(CosObj field, std::uint64_t *out);
using FieldValues24 = void (*)(CosObj field, std::uint8_t *out_first, std::uint8_t *out_second);
}  // namespace proc

// ---- plug-in side: entry and callbacks the host calls ------------------------

// The handshake function PlugInMain hands back.
using HandshakeProc = HostBool (*)(std::uint32_t version, EntryRecord *record);
using AnswerHandshakeProc = HostBool (*)(std::uint32_t version, HandshakeRecord *record);
using EntryStepProc = HostBool (*)();  // export, import, init, unload
// The only export of the plug-in library.
using PlugInMainProc = HostBool (*)(std::uint32_t host_version, std::uint32_t *answered_version,
                                    HandshakeProc *handshake, void *host_data);
constexpr const char *kPlugInMainName = "PlugInMain";

// Signature-handler slots (first argument: the engine, opaque to the host).
using SigEngineRef = void *;
namespace slot {
using NewEngine = SigEngineRef (*)();
using DestroyEngine = void (*)(SigEngineRef engine);
using GetBoolProperty = HostBool (*)(SigEngineRef engine, const char *name, HostBool def);
using GetAtomProperty = HostAtom (*)(SigEngineRef engine, const char *name);
using GetInt32Property = std::int32_t (*)(SigEngineRef engine, const char *name, std::int32_t def);
using GetTextProperty = HostText (*)(SigEngineRef engine, const char *name, std::int32_t index);
using PerformOperation = std::int32_t (*)(SigEngineRef engine, HostDoc doc, std::int32_t op,
                                          void *a, void *b, HostBool ui);
using AnswerIntRequest = std::int32_t (*)(SigEngineRef engine, std::int32_t value);
using IsOperationReady = std::int32_t (*)(SigEngineRef engine, std::int32_t op);
using AnswerDataRequest = std::int32_t (*)(SigEngineRef engine, std::int32_t value, void *data,
                                           HostBool flag);
using GetSignatureInfo = std::int32_t (*)(SigEngineRef engine, SignatureInfoRecord *record);
using LogIn = std::int32_t (*)(SigEngineRef engine, std::uint64_t value, void *data, HostBool ui);
using GetSignatureValue = std::int32_t (*)(SigEngineRef engine, SignatureValueRecord *record);
using ValidateSignature = std::int32_t (*)(SigEngineRef engine, ValidationRecord *record);
using GetValidityText = HostText (*)(HostContainer values, std::int32_t type, std::int32_t value);
using ClearOutputs = void (*)(HostBool value, std::uint64_t *first, std::uint64_t *second);
using GetAppearanceLabel = HostAtom (*)(HostContainer values, std::int32_t type);
using CreateSignatureAppearance = std::int32_t (*)(SigEngineRef engine, CosObj *out,
                                                   AppearanceRequest *request, std::int32_t value);
using AnswerDataNotice = std::int32_t (*)(SigEngineRef engine, std::int32_t value, void *data,
                                          HostBool flag);
using AnswerDataQuery = std::int32_t (*)(SigEngineRef engine, void *a, std::int32_t value, void *b,
                                         void *c, HostBool flag);
using AnswerDataItem = std::int32_t (*)(SigEngineRef engine, void *data, HostBool flag);
}  // namespace slot

// Slot numbers (1-based) of the handler record.
namespace slot_no {
constexpr int kNewEngine = 1, kDestroyEngine = 2, kGetBoolProperty = 3, kGetAtomProperty = 4,
              kGetInt32Property = 5, kGetTextProperty = 6, kPerformOperation = 7,
              kAnswerIntRequest = 8, kIsOperationReady = 9, kAnswerDataRequest = 10,
              kGetSignatureInfo = 11, kLogIn = 12, kGetSignatureValue = 13, kValidateSignature = 15,
              kGetValidityText = 18, kClearOutputs = 19, kGetAppearanceLabel = 20,
              kCreateSignatureAppearance = 21, kAnswerDataNotice = 23, kAnswerDataQuery = 24,
              kAnswerDataItem = 25;
}  // namespace slot_no

}  // namespace morvane::pdf

#endif
