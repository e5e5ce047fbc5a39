// The signature handler through the real plug-in library and the stand-in
// host: registration, properties, operations, signature data, labels.
#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include "output_capture.h"
#include "standin_host.h"
#include "test_support.h"

namespace morvane::pdf::standin {
namespace {

// The test compares the whole text. The source-directory macro and the literals join into one
// string at compile time.
const std::string kErrorText =
    "Error at File: " MORVANE_PDF_PLUGIN_SOURCE_DIR "/dshandler.cpp , Line: __LINE__";

class Handler : public ::testing::Test {
  protected:
    // Loads the built plug-in, runs the host's start sequence, and keeps the engine the plug-in
    // placed in the registered record.
    void SetUp() override {
        host.load(MORVANE_PDF_PLUGIN_PATH);
        ASSERT_TRUE(host.start());
        ASSERT_NE(host.registered, nullptr);
        engine = host.registered->engine;
    }
    // Fetches slot n of the registered record as callback type Fn, through the host.
    template <typename Fn>
    Fn slot(int n) {
        return host.slot<Fn>(n);
    }
    // Destroys the record's engine, so that "no engine" reaches the callbacks.
    void drop_record_engine() {
        // Destroying the record's engine must also clear the record's pointer. The assertion
        // checks this, so that later null-engine calls find no engine at all.
        slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(host.registered->engine);
        ASSERT_EQ(host.registered->engine, nullptr);
    }
    // Text property "exception" of engine e at index. On a fresh engine, index -1 and index 0
    // answer different texts.
    std::string exception_text(void *e, int index = 0) {
        return Host::text(
            slot<slot::GetTextProperty>(slot_no::kGetTextProperty)(e, "exception", index));
    }
    Host host;
    // Copied from the record in SetUp; tests that drop the record's engine stop using it
    // afterwards.
    void *engine = nullptr;
};

TEST_F(Handler, RegistersARecordOf21Callbacks) {
    const SigHandlerRecord &r = *host.registered;
    // The record is 296 bytes, and its three reserved words are zero.
    EXPECT_EQ(r.size, 296u);
    EXPECT_EQ(r.reserved[0] | r.reserved[1] | r.reserved[2], 0u);
    EXPECT_NE(r.engine, nullptr);
    // These slots stay null. Every other slot from 1 to kHandlerSlots is filled, 21 in all.
    const std::vector<int> empty = {14, 16, 17, 22, 26, 27, 28, 29, 30, 31, 32};
    for (int n = 1; n <= kHandlerSlots; ++n) {
        bool expect_empty = std::find(empty.begin(), empty.end(), n) != empty.end();
        EXPECT_EQ(r.slots[n - 1] == nullptr, expect_empty) << "slot " << n;
    }
    // Five callbacks outside the record stay live throughout, as the unload and refusal tests
    // show; the other 21 belong to the filled slots.
    EXPECT_EQ(host.live_callbacks(), 5u + 21u);
    // Asked with a null engine, the handler-name atom reads back as the handler's name.
    EXPECT_EQ(host.atom_text(slot<slot::GetAtomProperty>(slot_no::kGetAtomProperty)(
                  nullptr, "DigSigHandlerName")),
              "Morvane.Kestrune");
}

TEST_F(Handler, RegisteringTwiceIsRefused) {
    // A second init fails, and the host still sees only one registration call.
    EXPECT_FALSE(host.init());
    EXPECT_EQ(host.calls_of(kPubSec, sel::pub_sec::kRegisterHandler), 1u);
}

TEST_F(Handler, UnloadUnregistersAndDestroysEveryCallback) {
    EXPECT_TRUE(host.unload());
    EXPECT_EQ(host.unregistrations, 1);
    EXPECT_EQ(host.live_callbacks(), 5u);
    // Unload destroys one callback per filled slot, 21 in all, and leaves the host's own five. A
    // second unload succeeds without unregistering again.
    EXPECT_EQ(host.calls_of(kCore, sel::core::kDestroyCallback), 21u);
    EXPECT_TRUE(host.unload());  // nothing left to do
    EXPECT_EQ(host.unregistrations, 1);
}

TEST(HandlerRefused, ARefusedRegistrationLeavesNothing) {
    Host host;
    host.load(MORVANE_PDF_PLUGIN_PATH);
    host.refuse_registration = true;
    // Runs the start steps one at a time, so init can be tested on its own.
    ASSERT_TRUE(host.handshake() && host.answer_handshake() && host.import_tables());
    EXPECT_FALSE(host.init());
    EXPECT_EQ(host.registered, nullptr);
    EXPECT_EQ(host.unregistrations, 0);
    EXPECT_EQ(host.live_callbacks(), 5u);
    // All 21 record callbacks were made and then destroyed again once the host refused.
    EXPECT_EQ(host.callbacks_made(), 5u + 21u);
    // A later attempt builds the record anew and may succeed.
    host.refuse_registration = false;
    EXPECT_TRUE(host.init());
    EXPECT_EQ(host.live_callbacks(), 5u + 21u);
}

TEST(HandlerRefused, AHostErrorWhileFillingTheRecordLeavesNothing) {
    Host host;
    host.load(MORVANE_PDF_PLUGIN_PATH);
    ASSERT_TRUE(host.handshake() && host.answer_handshake() && host.import_tables());
    // A raise while making a callback, and then a raise while registering, each make init fail,
    // and each leaves only the five outside callbacks alive.
    host.raise_on_next_call(kCore, sel::core::kMakeCallback);
    EXPECT_FALSE(host.init());
    EXPECT_EQ(host.live_callbacks(), 5u);
    host.raise_on_next_call(kPubSec, sel::pub_sec::kRegisterHandler);
    EXPECT_FALSE(host.init());
    EXPECT_EQ(host.live_callbacks(), 5u);
}

TEST_F(Handler, BoolProperties) {
    auto get = slot<slot::GetBoolProperty>(slot_no::kGetBoolProperty);
    // A fresh engine, separate from the record's.
    void *fresh = slot<slot::NewEngine>(slot_no::kNewEngine)();
    struct Case {
        const char *name;
        HostBool with_engine;
    };
    // The value a fresh engine answers for each name. An unlisted name, or a null name, answers
    // the default passed in, 7 here.
    const Case cases[] = {{"signVisible", 1},     {"signInvisible", 1},
                          {"signAuthor", 1},      {"docEncrypt", 0},
                          {"docDecrypt", 0},      {"exportContact", 1},
                          {"signPKCS1", 0},       {"signPKCS7", 1},
                          {"signPKCS1Digest", 0}, {"signPKCS7DetachedDigest", 0},
                          {"signFDF", 1},         {"signCustomAP", 1},
                          {"hashSHA256", 1},      {"isLoggedIn", 0},
                          {"userInterface", 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(get(fresh, c.name, 7), c.with_engine) << c.name;
    }
    EXPECT_EQ(get(fresh, "other", 7), 7);
    EXPECT_EQ(get(fresh, nullptr, 7), 7);
    // LogIn with a last argument of 1 turns isLoggedIn to 1 on that engine.
    slot<slot::LogIn>(slot_no::kLogIn)(fresh, 0, nullptr, 1);
    EXPECT_EQ(get(fresh, "isLoggedIn", 0), 1);
    slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(fresh);

    // With no record engine, a null engine answers the default for every name, including the names
    // the handler knows.
    drop_record_engine();
    for (const Case &c : cases) {
        EXPECT_EQ(get(nullptr, c.name, 7), 7) << c.name;
    }
}

TEST_F(Handler, AtomIntAndTextProperties) {
    auto atom = slot<slot::GetAtomProperty>(slot_no::kGetAtomProperty);
    auto integer = slot<slot::GetInt32Property>(slot_no::kGetInt32Property);
    auto text = slot<slot::GetTextProperty>(slot_no::kGetTextProperty);
    HostAtom name = *host.known_atom("Morvane.Kestrune");
    // PubSecHandlerName answers the handler-name atom. uiName has no atom and answers the null
    // atom, as does a null name.
    EXPECT_EQ(atom(nullptr, "PubSecHandlerName"), name);
    EXPECT_EQ(atom(nullptr, "uiName"), kNullAtom);
    EXPECT_EQ(atom(nullptr, nullptr), kNullAtom);

    host.appearance_names = {"first", "second"};
    // version answers 1, and appearances counts host.appearance_names, 2 here. Any other name
    // takes the default 9.
    EXPECT_EQ(integer(nullptr, "version", 9), 1);
    EXPECT_EQ(integer(nullptr, "appearances", 9), 2);
    EXPECT_EQ(integer(nullptr, "other", 9), 9);
    EXPECT_EQ(integer(nullptr, nullptr, 9), 9);

    // All three names answer the same text.
    for (const char *n : {"PubSecHandlerName", "DigSigHandlerName", "uiName"}) {
        EXPECT_EQ(Host::text(text(nullptr, n, 0)), "Morvane.Kestrune");
    }
    EXPECT_EQ(text(nullptr, "loginPath", 0), nullptr);
    EXPECT_EQ(text(nullptr, "loginName", 0), nullptr);
    EXPECT_EQ(text(nullptr, nullptr, 0), nullptr);
    // appearances by index answers that name, so index 1 gives "second". Indexes -1, 2 and 5 lie
    // outside the two names and answer null.
    EXPECT_EQ(Host::text(text(nullptr, "appearances", 1)), "second");
    for (int index : {-1, 2, 5}) {
        EXPECT_EQ(text(nullptr, "appearances", index), nullptr) << index;
    }
    // A raise while counting or naming falls back to the default or to null. Every list the host
    // opened is closed again.
    host.raise_on_next_call(kPubSec, sel::pub_sec::kAppearanceCount);
    EXPECT_EQ(integer(nullptr, "appearances", 9), 9);
    host.raise_on_next_call(kPubSec, sel::pub_sec::kAppearanceName);
    EXPECT_EQ(text(nullptr, "appearances", 0), nullptr);
    EXPECT_EQ(host.open_lists, 0);

    // Without the record engine, version and uiName still answer, but appearances falls back to 9
    // and its names to null.
    drop_record_engine();
    EXPECT_EQ(integer(nullptr, "version", 9), 1);
    EXPECT_EQ(integer(nullptr, "appearances", 9), 9);
    EXPECT_EQ(Host::text(text(nullptr, "uiName", 0)), "Morvane.Kestrune");
    EXPECT_EQ(text(nullptr, "appearances", 0), nullptr);
    EXPECT_EQ(text(nullptr, "exception", -1), nullptr);
}

TEST_F(Handler, OperationsAndReadiness) {
    auto perform = slot<slot::PerformOperation>(slot_no::kPerformOperation);
    auto ready = slot<slot::IsOperationReady>(slot_no::kIsOperationReady);
    auto make = slot<slot::NewEngine>(slot_no::kNewEngine);
    // Per operation: perform on a fresh engine without permission to log
    // in, readiness before and after a log-in.
    struct Case {
        int op, perform, ready_out, ready_in;
    };
    // Example row: op 1 is not ready and perform answers -1 before log-in; after LogIn it is ready
    // and perform answers 1. Ops 15 to 18 perform but are never ready. Ops 8, 19, -1 and 1000
    // answer 0 throughout.
    const Case cases[] = {
        {-1, 0, 0, 0},  {0, 1, 1, 1},   {1, -1, 0, 1}, {2, 1, 0, 1},   {3, -1, 0, 1}, {4, 1, 1, 1},
        {5, -1, 1, 1},  {6, 1, 1, 1},   {7, -1, 0, 1}, {8, 0, 0, 0},   {9, -1, 0, 1}, {10, 1, 1, 1},
        {11, -1, 0, 1}, {12, -1, 0, 1}, {13, 1, 1, 1}, {14, 1, 1, 1},  {15, 1, 0, 0}, {16, 1, 0, 0},
        {17, 1, 0, 0},  {18, 1, 0, 0},  {19, 0, 0, 0}, {1000, 0, 0, 0}};
    for (const Case &c : cases) {
        void *e = make();
        EXPECT_EQ(ready(e, c.op), c.ready_out) << c.op;
        EXPECT_EQ(perform(e, nullptr, c.op, nullptr, nullptr, 0), c.perform) << c.op;
        slot<slot::LogIn>(slot_no::kLogIn)(e, 0, nullptr, 1);
        EXPECT_EQ(ready(e, c.op), c.ready_in) << c.op;
        // A -1 before log-in becomes 1 after log-in; 0 and 1 stay as they were.
        EXPECT_EQ(perform(e, nullptr, c.op, nullptr, nullptr, 0), c.perform == -1 ? 1 : c.perform)
            << c.op;
        slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(e);
    }
    // With no engine at all, both callbacks answer -1, even with permission to log in.
    drop_record_engine();
    EXPECT_EQ(perform(nullptr, nullptr, 0, nullptr, nullptr, 1), -1);
    EXPECT_EQ(ready(nullptr, 0), -1);
}

TEST_F(Handler, OperationThreeLogsInWithPermissionAndFailsWithout) {
    auto perform = slot<slot::PerformOperation>(slot_no::kPerformOperation);
    auto make = slot<slot::NewEngine>(slot_no::kNewEngine);
    void *allowed = make();
    // With a last argument of 1, log-in is permitted: op 3 succeeds and leaves the engine logged
    // in.
    EXPECT_EQ(perform(allowed, nullptr, 3, nullptr, nullptr, 1), 1);
    EXPECT_EQ(slot<slot::GetBoolProperty>(slot_no::kGetBoolProperty)(allowed, "isLoggedIn", 0), 1);

    void *refused = make();
    // On a fresh engine, index -1 answers a default text and index 0 answers "(none)". After the
    // failure both indexes read the error text, while the allowed engine keeps its default, so
    // these texts are held per engine.
    EXPECT_EQ(exception_text(refused, -1), "A parameter had an incorrect value. ");
    EXPECT_EQ(exception_text(refused, 0), "(none)");
    EXPECT_EQ(perform(refused, nullptr, 3, nullptr, nullptr, 0), -1);
    EXPECT_EQ(exception_text(refused), kErrorText);
    EXPECT_EQ(exception_text(refused, -1), kErrorText);
    EXPECT_EQ(exception_text(allowed, -1), "A parameter had an incorrect value. ");
    slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(allowed);
    slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(refused);
}

TEST_F(Handler, AReadOnlyDocumentCannotBeSigned) {
    TempDir dir;
    std::string pdf = dir / "document.pdf";
    write_file(pdf, "%PDF-1.7\n");
    Document *writable = host.make_document(pdf);
    auto perform = slot<slot::PerformOperation>(slot_no::kPerformOperation);
    // Captures file descriptor 2, where the host prints message boxes. Signing the writable file
    // shows no box.
    OutputCapture none(2);
    EXPECT_EQ(perform(engine, reinterpret_cast<HostDoc>(writable), 0, nullptr, nullptr, 0), 1);
    EXPECT_TRUE(message_boxes(none.finish()).empty());

    // Once the file is read-only, op 8 answers -1 and shows exactly one box, with no icon and no
    // caption, asking the user to save an editable copy.
    chmod(pdf.c_str(), 0444);
    Document *read_only = host.make_document(pdf);
    OutputCapture err(2);
    EXPECT_EQ(perform(engine, reinterpret_cast<HostDoc>(read_only), 8, nullptr, nullptr, 0), -1);
    auto boxes = message_boxes(err.finish());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, "none");
    EXPECT_EQ(boxes[0].caption, "(none)");
    EXPECT_EQ(boxes[0].text,
              "File is read only and cannot support the addition of a signature.  Save a copy "
              "of the PDF to a location permitting editing and then try signing again.");
    // A host failure while asking for the path is caught.
    host.raise_on_next_call(kAcroSupport, sel::acro_support::kDisplayText);
    EXPECT_EQ(perform(engine, reinterpret_cast<HostDoc>(writable), 0, nullptr, nullptr, 0), -1);
    EXPECT_EQ(exception_text(engine), kErrorText);
}

TEST_F(Handler, SignatureInfoHandsOverTheCertificate) {
    auto info = slot<slot::GetSignatureInfo>(slot_no::kGetSignatureInfo);
    Container *certs = host.make_container();
    Container *appearance = host.make_container();
    SignatureInfoExtra extra{};
    extra.appearance = reinterpret_cast<HostContainer>(appearance);
    SignatureInfoRecord record{};
    // filled and reserved start at 5, so the test shows that the callback writes 1 and 0.
    record.filled = 5;
    record.reserved = 5;
    record.certificates = reinterpret_cast<HostContainer>(certs);
    record.extra = &extra;
    ASSERT_EQ(info(engine, &record), 1);
    EXPECT_EQ(record.filled, 1);
    EXPECT_EQ(record.reserved, 0);
    // The appearance container receives type "DocSignAP".
    EXPECT_EQ(std::get<std::string>(appearance->values.at("type")), "DocSignAP");
    // Entry "0" holds DER bytes that must parse completely, leaving p exactly at the end of the
    // buffer.
    const auto &der = std::get<std::vector<std::uint8_t>>(certs->values.at("0"));
    const unsigned char *p = der.data();
    X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(p, der.data() + der.size());
    EXPECT_EQ(X509_get_version(cert), 2);  // version 3
    EXPECT_EQ(X509_get_signature_nid(cert), NID_sha256WithRSAEncryption);
    EVP_PKEY *key = X509_get0_pubkey(cert);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    // The certificate is self-issued: it checks as issued by itself.
    EXPECT_EQ(X509_check_issued(cert, cert), X509_V_OK);
    X509_free(cert);

    // A null record, or a record without extra, answers -1.
    EXPECT_EQ(info(engine, nullptr), -1);
    record.extra = nullptr;
    EXPECT_EQ(info(engine, &record), -1);
}

TEST_F(Handler, SignatureValueIsACmsSignedData) {
    auto value = slot<slot::GetSignatureValue>(slot_no::kGetSignatureValue);
    SignatureValueRecord record{};
    record.kind = 2;
    record.second_kind = 3;
    // Without want_bytes, only length is filled, and it must exceed 1000.
    ASSERT_EQ(value(engine, &record), 1);
    EXPECT_GT(record.length, 1000u);
    EXPECT_EQ(record.value, nullptr);  // only the size was asked

    // With want_bytes set, the bytes come back and parse as CMS signed data carrying one
    // certificate and one signer.
    record.want_bytes = 1;
    ASSERT_EQ(value(engine, &record), 1);
    ASSERT_NE(record.value, nullptr);
    const unsigned char *p = static_cast<const unsigned char *>(record.value);
    EXPECT_EQ(p[0], 0x30);
    EXPECT_EQ(p[1], 0x80);  // indefinite length
    CMS_ContentInfo *cms = d2i_CMS_ContentInfo(nullptr, &p, record.length);
    ASSERT_NE(cms, nullptr);
    EXPECT_EQ(OBJ_obj2nid(CMS_get0_type(cms)), NID_pkcs7_signed);
    STACK_OF(X509) *certs = CMS_get1_certs(cms);
    EXPECT_EQ(sk_X509_num(certs), 1);
    EXPECT_EQ(sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms)), 1);
    sk_X509_pop_free(certs, X509_free);
    CMS_ContentInfo_free(cms);

    // Other kind pairs answer 1 but carry no bytes: length 0 and a null value.
    for (auto [k1, k2] : {std::pair{2, 2}, {3, 3}, {1, 3}}) {
        SignatureValueRecord other{};
        other.kind = k1;
        other.second_kind = k2;
        other.want_bytes = 1;
        EXPECT_EQ(value(engine, &other), 1);
        EXPECT_EQ(other.length, 0u);
        EXPECT_EQ(other.value, nullptr);
    }
    EXPECT_EQ(value(engine, nullptr), -1);
}

TEST_F(Handler, AFailedAllocationIsAFailure) {
    auto value = slot<slot::GetSignatureValue>(slot_no::kGetSignatureValue);
    auto info = slot<slot::GetSignatureInfo>(slot_no::kGetSignatureInfo);
    // From 0 means every host allocation fails.
    host.fail_allocations_from = 0;
    SignatureValueRecord record{};
    record.kind = 2;
    record.second_kind = 3;
    record.want_bytes = 1;
    // value starts non-null, so the test shows that the failure resets it to null and length to 0.
    record.value = &record;
    EXPECT_EQ(value(engine, &record), -1);
    EXPECT_EQ(record.length, 0u);
    EXPECT_EQ(record.value, nullptr);
    EXPECT_EQ(exception_text(engine), kErrorText);

    // The certificate's memory comes, the text's does not.
    host.fail_allocations_from = host.allocations + 1;
    Container *certs = host.make_container();
    SignatureInfoExtra extra{};
    extra.appearance = reinterpret_cast<HostContainer>(host.make_container());
    SignatureInfoRecord rec{};
    rec.certificates = reinterpret_cast<HostContainer>(certs);
    rec.extra = &extra;
    EXPECT_EQ(info(engine, &rec), -1);
    // Now the very next allocation fails, the certificate's included; the answer is still -1.
    host.fail_allocations_from = host.allocations;
    EXPECT_EQ(info(engine, &rec), -1);
}

TEST_F(Handler, ValidationThenLabels) {
    auto validate = slot<slot::ValidateSignature>(slot_no::kValidateSignature);
    auto label = slot<slot::GetAppearanceLabel>(slot_no::kGetAppearanceLabel);
    Container *status = host.make_container();
    ValidationRecord record{};
    record.status = reinterpret_cast<HostContainer>(status);
    // Validation writes digest 7, trustFlags 0xFFFF and id 4 into the status container, and the
    // type 1 label then reads Valid.
    ASSERT_EQ(validate(engine, &record), 1);
    EXPECT_EQ(std::get<std::int32_t>(status->values.at("digest")), 7);
    EXPECT_EQ(std::get<std::int32_t>(status->values.at("trustFlags")), 0xFFFF);
    EXPECT_EQ(std::get<std::int32_t>(status->values.at("id")), 4);
    auto c = reinterpret_cast<HostContainer>(status);
    EXPECT_EQ(host.atom_text(label(c, 1)), "DocSign Signature Valid");

    struct Case {
        int type, digest;
        const char *label;  // nullptr: the null atom
    };
    // For type 1, digests 0 and 2 give Unknown, 4, 5 and 7 give Valid, and -1, 3, 6 and 8 give the
    // null atom. Type 3 gives Invalid only for digests 3 and 6. Types 0 and 2 give no label in
    // these rows.
    const Case cases[] = {{1, -1, nullptr},
                          {1, 0, "DocSign Signature Unknown"},
                          {1, 2, "DocSign Signature Unknown"},
                          {1, 3, nullptr},
                          {1, 4, "DocSign Signature Valid"},
                          {1, 5, "DocSign Signature Valid"},
                          {1, 6, nullptr},
                          {1, 8, nullptr},
                          {3, 3, "DocSign Signature Invalid"},
                          {3, 6, "DocSign Signature Invalid"},
                          {3, 7, nullptr},
                          {2, 7, nullptr},
                          {0, 3, nullptr}};
    for (const Case &k : cases) {
        // Overwrites the digest in place before each label call.
        status->values["digest"] = k.digest;
        HostAtom a = label(c, k.type);
        if (k.label == nullptr) {
            EXPECT_EQ(a, kNullAtom) << k.type << "/" << k.digest;
        } else {
            EXPECT_EQ(host.atom_text(a), k.label) << k.type << "/" << k.digest;
        }
    }
    status->values.erase("digest");
    // With no digest at all, type 1 reads Unknown.
    EXPECT_EQ(host.atom_text(label(c, 1)), "DocSign Signature Unknown");
    // A raise while reading the digest gives the null atom. A raise while writing during
    // validation makes it answer -1, as a null record does.
    host.raise_on_next_call(kASExtra, sel::as_extra::kContainerGetInt);
    EXPECT_EQ(label(c, 1), kNullAtom);
    host.raise_on_next_call(kASExtra, sel::as_extra::kContainerPutInt);
    EXPECT_EQ(validate(engine, &record), -1);
    EXPECT_EQ(validate(engine, nullptr), -1);
}

TEST_F(Handler, ValidityTextsKeepTheWorkingCopiesBalanced) {
    auto validity = slot<slot::GetValidityText>(slot_no::kGetValidityText);
    auto c = reinterpret_cast<HostContainer>(host.make_container());
    // Types 8 and 9 read VALID and 10 reads INVALID; types 7 and 11 read as "(none)".
    const std::pair<int, const char *> cases[] = {{7, nullptr},
                                                  {8, "Kestrune Signature appears to be VALID."},
                                                  {9, "Kestrune Signature appears to be VALID."},
                                                  {10, "Kestrune Signature appears to be INVALID."},
                                                  {11, nullptr}};
    for (auto [type, text] : cases) {
        HostText t = validity(c, type, 0);
        EXPECT_EQ(Host::text(t), text != nullptr ? text : "(none)") << type;
        // Each call copies the container and destroys the copy before returning, so the count is
        // back at 0 after every call.
        EXPECT_EQ(host.working_copies, 0);
    }
    // Five calls made five copies.
    EXPECT_EQ(host.calls_of(kASExtra, sel::as_extra::kContainerCopy), 5u);
    // A raise while making the text answers null and still destroys the copy.
    host.raise_on_next_call(kASExtra, sel::as_extra::kTextFromCString);
    EXPECT_EQ(validity(c, 8, 0), nullptr);
    EXPECT_EQ(host.working_copies, 0);
    // A raise while destroying the copy does not lose the text.
    host.raise_on_next_call(kASExtra, sel::as_extra::kContainerDestroy);
    EXPECT_EQ(Host::text(validity(c, 10, 0)), "Kestrune Signature appears to be INVALID.");
}

TEST_F(Handler, SmallCallbacks) {
    int data = 0;
    std::uint64_t first = 5, second = 6;
    // ClearOutputs zeroes both outputs and also accepts null pointers.
    slot<slot::ClearOutputs>(slot_no::kClearOutputs)(1, &first, &second);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    slot<slot::ClearOutputs>(slot_no::kClearOutputs)(1, nullptr, nullptr);

    auto notice = slot<slot::AnswerDataNotice>(slot_no::kAnswerDataNotice);
    auto query = slot<slot::AnswerDataQuery>(slot_no::kAnswerDataQuery);
    auto item = slot<slot::AnswerDataItem>(slot_no::kAnswerDataItem);
    auto request = slot<slot::AnswerDataRequest>(slot_no::kAnswerDataRequest);
    auto integer = slot<slot::AnswerIntRequest>(slot_no::kAnswerIntRequest);
    auto login = slot<slot::LogIn>(slot_no::kLogIn);
    // With the record engine in place, a null engine uses it. Each callback answers 1 or 0, and -1
    // when the data pointer it needs is null.
    EXPECT_EQ(notice(nullptr, 0, &data, 0), 1);
    EXPECT_EQ(notice(nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(query(nullptr, &data, 0, &data, &data, 0), 0);
    EXPECT_EQ(query(nullptr, &data, 0, nullptr, &data, 0), -1);
    EXPECT_EQ(item(nullptr, &data, 0), 1);
    EXPECT_EQ(item(nullptr, nullptr, 0), -1);
    EXPECT_EQ(request(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(integer(nullptr, 3), 1);
    // LogIn answers 0 without permission and 1 with it.
    EXPECT_EQ(login(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(login(nullptr, 0, nullptr, 1), 1);

    // Without the record engine, every callback answers -1, except request, which answers -2.
    drop_record_engine();
    EXPECT_EQ(notice(nullptr, 0, &data, 0), -1);
    EXPECT_EQ(query(nullptr, &data, 0, &data, &data, 0), -1);
    EXPECT_EQ(item(nullptr, &data, 0), -1);
    EXPECT_EQ(request(nullptr, 0, nullptr, 0), -2);
    EXPECT_EQ(integer(nullptr, 3), -1);
    EXPECT_EQ(login(nullptr, 0, nullptr, 1), -1);
    SignatureValueRecord value{};
    EXPECT_EQ(slot<slot::GetSignatureValue>(slot_no::kGetSignatureValue)(nullptr, &value), -1);
    // The record's engine is gone; unloading must not delete it again.
    EXPECT_TRUE(host.unload());
}

TEST_F(Handler, AFailureTextThatCannotBeStoredIsPassedOver) {
    auto perform = slot<slot::PerformOperation>(slot_no::kPerformOperation);
    void *e = slot<slot::NewEngine>(slot_no::kNewEngine)();
    // Op 1 fails without log-in, and storing its failure text raises. The call still answers -1,
    // and the engine's text at index -1 stays the default.
    host.raise_on_next_call(kASExtra, sel::as_extra::kTextFromCString);
    EXPECT_EQ(perform(e, nullptr, 1, nullptr, nullptr, 0), -1);
    EXPECT_EQ(exception_text(e, -1), "A parameter had an incorrect value. ");
    slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(e);
}

}  // namespace
}  // namespace morvane::pdf::standin
