// The C interface (vavezova/vavezova_c.h) over the library's C++ classes: requests and
// decoding (reading/CObjectReading.cpp reads the decoded trees). Every function does its
// work inside guarded() (capi/CBoundary.h), which turns running out of memory (std::bad_alloc,
// and Xerces-C's OutOfMemoryException from the XML parser) into VAVEZOVA_OUT_OF_MEMORY, and
// any other exception into VAVEZOVA_FAILED (or the function's null result): none leaves it.
// Only deleting and freeing run outside it: destructors and std::free cannot throw.
//
// The standard headers come first: mingw-w64's GCC exports from the DLL the type
// information of each class that a file defines after an exported class and then uses.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVOutcomeListener.h>
#include <vavezova/QVResponseListener.h>
#include <vavezova/QVSerDesSoapData.h>
#include <vavezova/QVXmlPlatform.h>
#include <vavezova/vavezova_c.h>

#include "capi/CBoundary.h"
#include "client/ManagerInternals.h"
#include "platform/platform.h"

#include <qkhost/QKObject.h>

namespace {

// The C manager's listeners: each hands what it is given to the host's function.
class CallbackListener : public QVResponseListener {
public:
    // context goes back to the host as the first argument of each call; this class neither reads
    // nor frees what it points to.
    CallbackListener(vavezova_response_fn function, void* context) : mFunction(function), mContext(context) {}
    void onResponse(int requestId, char* response) override { mFunction(mContext, requestId, response); }

private:
    const vavezova_response_fn mFunction;
    void* const mContext;
};

// Repacks the C++ outcome into the C struct on each call, so the host's function never sees a C++
// type.
class OutcomeCallbackListener : public QVOutcomeListener {
public:
    OutcomeCallbackListener(vavezova_outcome_fn function, void* context)
        : mFunction(function),
          mContext(context)
    {
    }
    void onOutcome(int requestId, const QVRequestOutcome& outcome) override
    {
        // Filled by position, so these values must stay in the member order of vavezova_outcome.
        // The struct lives on this stack frame: the pointer the host receives is dead once its
        // function returns, and a host that needs the values later must copy them.
        const vavezova_outcome c = {outcome.kind,        outcome.reason, outcome.httpStatus,
                                    outcome.body,        outcome.length, outcome.curlCode,
                                    outcome.curlMessage, outcome.limit,  outcome.limitMs};
        mFunction(mContext, requestId, &c);
    }

private:
    const vavezova_outcome_fn mFunction;
    void* const mContext;
};

QVRequestLimits fromC(const vavezova_limits* limits)
{
    // Null limits leave the library's defaults. A given struct replaces all five values, so a zero
    // in it is passed on as zero and not read as "keep the default".
    QVRequestLimits taken;
    if (limits) {
        taken.connectTimeoutMs = limits->connect_timeout_ms;
        taken.timeoutMs = limits->timeout_ms;
        taken.stallMs = limits->stall_ms;
        taken.stallBytes = limits->stall_bytes;
        taken.maxBytes = limits->max_bytes;
    }
    return taken;
}

// Shared by the two plain decode calls, which differ only in the decoder method they pass as
// decode.
template <typename Decode>
int decodeInto(const char* text, vavezova_object** result, Decode decode)
{
    // The order of these checks matters: result must be known to be non-null before it is cleared,
    // and it is cleared before text is checked, so every later failure, an exception included,
    // leaves the caller with null and not an old pointer.
    if (!result) return VAVEZOVA_BAD_ARGUMENT;
    *result = nullptr;
    if (!text) return VAVEZOVA_BAD_ARGUMENT;
    return guardedStatus([&] {
        QVSerDesSoapData decoder;
        // The tree outlives the local decoder and belongs to the caller from here on, who ends it
        // with vavezova_object_destroy. A null tree without an exception is VAVEZOVA_NOTHING, not
        // VAVEZOVA_FAILED.
        QKObject* object = decode(decoder, text);
        *result = reinterpret_cast<vavezova_object*>(object);
        return object ? VAVEZOVA_OK : VAVEZOVA_NOTHING;
    });
}

// The result as one block from malloc, its texts after the struct; null when memory runs out.
vavezova_decode_result* explanationBlock(const QVDecodeResult& why)
{
    // This order fixes the order of copies[] and so which text lands in which member of the result
    // below.
    const std::string* const texts[] = {&why.description, &why.faultCode, &why.faultString, &why.faultActor,
                                        &why.faultDetail};
    size_t size = sizeof(vavezova_decode_result);
    // One more byte per text for its terminator: a description "abc" with four empty texts needs 4
    // + 1 + 1 + 1 + 1 = 8 bytes after the struct.
    for (const std::string* text : texts) size += text->size() + 1;
    // malloc and not new, because the host releases the block with vavezova_free, which calls
    // std::free.
    void* block = std::malloc(size);
    if (!block) return nullptr;
    auto* result = static_cast<vavezova_decode_result*>(block);
    char* next = static_cast<char*>(block) + sizeof(vavezova_decode_result);
    const char* copies[5];
    for (size_t i = 0; i < 5; ++i) {
        // The copy takes the terminator too. With "abc" and four empty texts, the copies start 0,
        // 4, 5, 6 and 7 bytes past the struct; chars need no alignment, so no padding goes between
        // them.
        std::memcpy(next, texts[i]->c_str(), texts[i]->size() + 1);
        copies[i] = next;
        next += texts[i]->size() + 1;
    }
    *result = {static_cast<int>(why.status),
               why.line,
               why.column,
               copies[0],
               copies[1],
               copies[2],
               copies[3],
               copies[4],
               why.archiveCode};
    // The text pointers point into the block itself, so one vavezova_free releases everything and
    // the texts must not be freed or kept apart from it.
    return result;
}

template <typename Decode>
int decodeExplainedInto(const char* text, vavezova_object** result, vavezova_decode_result** why,
                        Decode decode)
{
    // why is optional. It is cleared before the arguments are checked, so it is null after a bad
    // argument too.
    if (why) *why = nullptr;
    if (!result) return VAVEZOVA_BAD_ARGUMENT;
    *result = nullptr;
    if (!text) return VAVEZOVA_BAD_ARGUMENT;
    return guardedStatus([&] {
        QVSerDesSoapData decoder;
        QVDecodeResult explanation;
        QKObject* object = decode(decoder, text, explanation);
        // The decoder can report lack of memory in its status and not by throwing; both ways give
        // the caller the same code, with no explanation block.
        if (explanation.status == QVDecodeResult::OutOfMemory) return VAVEZOVA_OUT_OF_MEMORY;
        // With a null why no block is built. When the block can't be allocated, the tree has not
        // reached the caller yet, so it must be deleted here or nobody could free it.
        if (why && !(*why = explanationBlock(explanation))) {
            delete object;
            return VAVEZOVA_OUT_OF_MEMORY;
        }
        *result = reinterpret_cast<vavezova_object*>(object);
        // The explanation is handed over on success as well, so a caller that passed why has a
        // block to free after VAVEZOVA_OK too.
        return object ? VAVEZOVA_OK : VAVEZOVA_NOTHING;
    });
}

}  // namespace

// The C manager: a QVHttpRequestManager that owns its listener (kept with its table, so
// that requests outliving the manager still reach it).
struct vavezova_manager {
    // A template so that the listener's own type reaches the manager's constructor. The manager
    // gets a bare pointer; the shared_ptr given to keepListener is what keeps the listener alive
    // after this constructor returns. A null url becomes an empty one.
    template <typename Listener>
    vavezova_manager(const char* url, const std::shared_ptr<Listener>& listener)
        : manager(url ? url : "", listener.get())
    {
        ManagerInternals::keepListener(manager, listener);
    }
    QVHttpRequestManager manager;
};

namespace {

template <typename Listener, typename Function>
vavezova_manager* createManager(const char* url, Function function, void* context,
                                const vavezova_limits* limits)
{
    // Refused before anything is allocated, since the listeners call the function without checking
    // it.
    if (!function) return nullptr;
    return guardedOr<vavezova_manager*>(nullptr, [&] {
        vavezova_manager* made = new vavezova_manager(url, std::make_shared<Listener>(function, context));
        // Set before the host has the pointer, so no request can start under other limits.
        made->manager.setLimits(fromC(limits));
        return made;
    });
}

}  // namespace

extern "C" {

const char* VAVEZOVA_CALL vavezova_version(void) { return VAVEZOVA_VERSION; }

vavezova_manager* VAVEZOVA_CALL vavezova_manager_create(const char* url, vavezova_response_fn on_response,
                                                        void* context)
{
    return createManager<CallbackListener>(url, on_response, context, nullptr);
}

vavezova_manager* VAVEZOVA_CALL vavezova_manager_create_ex(const char* url, const vavezova_limits* limits,
                                                           vavezova_outcome_fn on_outcome, void* context)
{
    return createManager<OutcomeCallbackListener>(url, on_outcome, context, limits);
}

int VAVEZOVA_CALL vavezova_manager_set_connection(vavezova_manager* manager,
                                                  const vavezova_connection_settings* settings)
{
    // Null settings pass on a default-constructed QVConnectionSettings, which replaces earlier
    // settings with the defaults.
    if (!manager) return VAVEZOVA_BAD_ARGUMENT;
    QVConnectionSettings taken;
    if (settings) {
        taken.keepConnections = settings->keep_connections != 0;
        taken.caFile = settings->ca_file;
        taken.caFolder = settings->ca_folder;
        taken.clientCertificate = settings->client_certificate;
        taken.clientKey = settings->client_key;
        taken.pinnedPublicKey = settings->pinned_public_key;
    }
    return manager->manager.setConnectionSettings(taken) ? VAVEZOVA_OK : VAVEZOVA_OUT_OF_MEMORY;
}

int VAVEZOVA_CALL vavezova_manager_send(vavezova_manager* manager, int id, const char* request)
{
    if (!manager || !request) return VAVEZOVA_BAD_ARGUMENT;
    return guardedStatus([&] {
        return ManagerInternals::send(manager->manager, id, request) ? VAVEZOVA_OK : VAVEZOVA_OUT_OF_MEMORY;
    });
}

void VAVEZOVA_CALL vavezova_manager_interrupt(vavezova_manager* manager, int id)
{
    if (!manager) return;
    // Nothing tells the host of an exception here: guardedVoid swallows it.
    guardedVoid([&] { manager->manager.interrupt(id); });
}

// A request that outlives the manager can still call the host's function with its context, so the
// context must stay valid until such requests are over. Null is accepted.
void VAVEZOVA_CALL vavezova_manager_destroy(vavezova_manager* manager) { delete manager; }

int VAVEZOVA_CALL vavezova_decode_response(const char* text, int compressed, vavezova_object** result)
{
    return decodeInto(text, result, [compressed](QVSerDesSoapData& decoder, const char* input) {
        return decoder.deserializeSoapData(input, compressed != 0);
    });
}

int VAVEZOVA_CALL vavezova_decode_payload(const char* text, int compressed, vavezova_object** result)
{
    // Takes the payload alone, where vavezova_decode_response takes the SOAP response around it.
    return decodeInto(text, result, [compressed](QVSerDesSoapData& decoder, const char* input) {
        return decoder.deserializeData(input, compressed != 0);
    });
}

int VAVEZOVA_CALL vavezova_decode_response_explained(const char* text, int compressed,
                                                     vavezova_object** result, vavezova_decode_result** why)
{
    return decodeExplainedInto(
        text, result, why,
        [compressed](QVSerDesSoapData& decoder, const char* input, QVDecodeResult& explanation) {
            return decoder.deserializeSoapData(input, compressed != 0, explanation);
        });
}

int VAVEZOVA_CALL vavezova_decode_payload_explained(const char* text, int compressed,
                                                    vavezova_object** result, vavezova_decode_result** why)
{
    return decodeExplainedInto(
        text, result, why,
        [compressed](QVSerDesSoapData& decoder, const char* input, QVDecodeResult& explanation) {
            return decoder.deserializeData(input, compressed != 0, explanation);
        });
}

void VAVEZOVA_CALL vavezova_object_destroy(vavezova_object* object)
{
    // Deleting needs the full QKObject type, hence its header above: CBoundary.h only declares the
    // class, and deleting an incomplete type would skip its destructor.
    delete reinterpret_cast<QKObject*>(object);
}

// Releasing through the library uses the same C runtime that allocated the block, which on Windows
// may differ from the host's.
void VAVEZOVA_CALL vavezova_free(void* block) { std::free(block); }

vavezova_platform* VAVEZOVA_CALL vavezova_platform_hold(void)
{
    // Null means the hold could not be made; whether the platform is up is a separate question,
    // answered by vavezova_platform_is_up.
    return guardedOr<vavezova_platform*>(
        nullptr, [] { return reinterpret_cast<vavezova_platform*>(new QVXmlPlatform); });
}

int VAVEZOVA_CALL vavezova_platform_is_up(const vavezova_platform* hold)
{
    // A null hold and an exception both read as not up.
    return guardedOr(0,
                     [hold] { return hold && reinterpret_cast<const QVXmlPlatform*>(hold)->isUp() ? 1 : 0; });
}

void VAVEZOVA_CALL vavezova_platform_release(vavezova_platform* hold)
{
    delete reinterpret_cast<QVXmlPlatform*>(hold);
}

}  // extern "C"
