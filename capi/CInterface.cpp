// The C interface (vavezova/vavezova.h) over the library's C++ classes. Every function
// does its work inside guarded(), which turns running out of memory (std::bad_alloc, and
// Xerces-C's OutOfMemoryException from the XML parser) into VAVEZOVA_OUT_OF_MEMORY, and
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
#include <vavezova/QVObjectJson.h>
#include <vavezova/QVOutcomeListener.h>
#include <vavezova/QVResponseListener.h>
#include <vavezova/QVSerDesSoapData.h>
#include <vavezova/QVXmlPlatform.h>
#include <vavezova/vavezova.h>

#include "capi/MallocText.h"
#include "client/ManagerInternals.h"
#include "platform/platform.h"

#include <qkhost/ObjectVisitor.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKList.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTableEx.h>
#include <qkhost/QKTreeNodeWrap.h>

#include <xercesc/util/OutOfMemoryException.hpp>

// A decoded node is the host object itself; the C type is never defined.
namespace {

const QKObject* fromC(const vavezova_object* object) { return reinterpret_cast<const QKObject*>(object); }
const vavezova_object* toC(const QKObject* object)
{
    return reinterpret_cast<const vavezova_object*>(object);
}

// The C manager's listeners: each hands what it is given to the host's function.
class CallbackListener : public QVResponseListener {
public:
    CallbackListener(vavezova_response_fn function, void* context) : mFunction(function), mContext(context) {}
    void onResponse(int requestId, char* response) override { mFunction(mContext, requestId, response); }

private:
    const vavezova_response_fn mFunction;
    void* const mContext;
};

class OutcomeCallbackListener : public QVOutcomeListener {
public:
    OutcomeCallbackListener(vavezova_outcome_fn function, void* context)
        : mFunction(function),
          mContext(context)
    {
    }
    void onOutcome(int requestId, const QVRequestOutcome& outcome) override
    {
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

// Runs work and gives its result; when an exception leaves it, outOfMemory for running out
// of memory and failure for any other, so that no exception reaches the host's C code
// (such as std::length_error for a text past the string size limit of a 32-bit process).
// The calling thread (a host's, which may never have thrown) gets its exception state
// first, which mingw-w64 would otherwise allocate at the throw, ending the process when
// memory is gone.
template <typename Result, typename Work>
Result guarded(Result outOfMemory, Result failure, Work work)
{
    platform::prepareExceptionsInThisThread();
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (const xercesc::OutOfMemoryException&) {
        return outOfMemory;
    } catch (...) {
        return failure;
    }
}

// work's status, or VAVEZOVA_OUT_OF_MEMORY or VAVEZOVA_FAILED when an exception left it.
template <typename Work>
int guardedStatus(Work work)
{
    return guarded<int>(VAVEZOVA_OUT_OF_MEMORY, VAVEZOVA_FAILED, work);
}

// work's result, or failure (null, 0) when an exception left it.
template <typename Result, typename Work>
Result guardedOr(Result failure, Work work)
{
    return guarded(failure, failure, work);
}

// work, for a function that gives nothing: an exception that leaves it ends it.
template <typename Work>
void guardedVoid(Work work)
{
    guarded(false, false, [&work] {
        work();
        return true;
    });
}

// A block from malloc holding items, for vavezova_free: VAVEZOVA_OK (null for none), or
// VAVEZOVA_OUT_OF_MEMORY.
template <typename Entry>
int handOut(const std::vector<Entry>& items, Entry** entries, size_t* count)
{
    if (!items.empty()) {
        void* block = std::malloc(items.size() * sizeof(Entry));
        if (!block) return VAVEZOVA_OUT_OF_MEMORY;
        std::memcpy(block, items.data(), items.size() * sizeof(Entry));
        *entries = static_cast<Entry*>(block);
    }
    *count = items.size();
    return VAVEZOVA_OK;
}

template <typename Decode>
int decodeInto(const char* text, vavezova_object** result, Decode decode)
{
    if (!result) return VAVEZOVA_BAD_ARGUMENT;
    *result = nullptr;
    if (!text) return VAVEZOVA_BAD_ARGUMENT;
    return guardedStatus([&] {
        QVSerDesSoapData decoder;
        QKObject* object = decode(decoder, text);
        *result = reinterpret_cast<vavezova_object*>(object);
        return object ? VAVEZOVA_OK : VAVEZOVA_NOTHING;
    });
}

// The kind of an object, as the JSON form names it.
class KindVisitor : public ObjectVisitor {
public:
    void visitNull() override { kind = VAVEZOVA_KIND_NULL; }
    void visitString(const QKString&) override { kind = VAVEZOVA_KIND_STRING; }
    void visitList(const QKList&) override { kind = VAVEZOVA_KIND_LIST; }
    void visitMap(const QKHashTableStr&) override { kind = VAVEZOVA_KIND_MAP; }
    void visitTree(const QKTreeNode&, const QKObject*) override { kind = VAVEZOVA_KIND_TREE; }
    void visitTable(const QKTableEx&) override { kind = VAVEZOVA_KIND_TABLE; }
    void visitOther(const QKObject&) override { kind = VAVEZOVA_KIND_OTHER; }
    int kind = VAVEZOVA_KIND_NULL;
};

template <typename Kind>
const Kind* as(const vavezova_object* object)
{
    return dynamic_cast<const Kind*>(fromC(object));
}

// What getter gives for object as the getter's class, or 0 for an object of another kind.
template <typename Kind, typename Result>
Result readAs(const vavezova_object* object, Result (Kind::*getter)() const)
{
    return guardedOr(Result(), [&] {
        const Kind* typed = as<Kind>(object);
        return typed ? (typed->*getter)() : Result();
    });
}

// Index of a list or tree, whose counts are ints.
bool inRange(size_t index, int count) { return index < static_cast<size_t>(count); }

}  // namespace

// The C manager: a QVHttpRequestManager that owns its listener (kept with its table, so
// that requests outliving the manager still reach it).
struct vavezova_manager {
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
    if (!function) return nullptr;
    return guardedOr<vavezova_manager*>(nullptr, [&] {
        vavezova_manager* made = new vavezova_manager(url, std::make_shared<Listener>(function, context));
        made->manager.setLimits(fromC(limits));
        return made;
    });
}

}  // namespace

extern "C" {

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
    guardedVoid([&] { manager->manager.interrupt(id); });
}

void VAVEZOVA_CALL vavezova_manager_destroy(vavezova_manager* manager) { delete manager; }

int VAVEZOVA_CALL vavezova_decode_response(const char* text, int compressed, vavezova_object** result)
{
    return decodeInto(text, result, [compressed](QVSerDesSoapData& decoder, const char* input) {
        return decoder.deserializeSoapData(input, compressed != 0);
    });
}

int VAVEZOVA_CALL vavezova_decode_payload(const char* text, int compressed, vavezova_object** result)
{
    return decodeInto(text, result, [compressed](QVSerDesSoapData& decoder, const char* input) {
        return decoder.deserializeData(input, compressed != 0);
    });
}

char* VAVEZOVA_CALL vavezova_object_json(const vavezova_object* object)
{
    return guardedOr<char*>(nullptr, [object] {
        MallocText json;
        return QVObjectJson::write(fromC(object), MallocText::appendTo, &json) ? json.release() : nullptr;
    });
}

void VAVEZOVA_CALL vavezova_object_destroy(vavezova_object* object)
{
    delete reinterpret_cast<QKObject*>(object);
}

void VAVEZOVA_CALL vavezova_free(void* block) { std::free(block); }

int VAVEZOVA_CALL vavezova_object_kind(const vavezova_object* object)
{
    return guardedOr<int>(VAVEZOVA_KIND_NULL, [object] {
        KindVisitor visitor;
        visitObject(fromC(object), visitor);
        return visitor.kind;
    });
}

const char* VAVEZOVA_CALL vavezova_string_text(const vavezova_object* string)
{
    return guardedOr<const char*>(nullptr, [string] {
        const QKString* text = as<QKString>(string);
        return text ? text->getChar() : nullptr;
    });
}

size_t VAVEZOVA_CALL vavezova_list_size(const vavezova_object* list)
{
    return static_cast<size_t>(readAs(list, &QKList::getSize));
}

const vavezova_object* VAVEZOVA_CALL vavezova_list_item(const vavezova_object* list, size_t index)
{
    return guardedOr<const vavezova_object*>(nullptr, [list, index] {
        const QKList* items = as<QKList>(list);
        return items && inRange(index, items->getSize()) ? toC(items->get(static_cast<int>(index))) : nullptr;
    });
}

size_t VAVEZOVA_CALL vavezova_map_size(const vavezova_object* map)
{
    return static_cast<size_t>(readAs(map, &QKHashTableStr::getSize));
}

const vavezova_object* VAVEZOVA_CALL vavezova_map_get(const vavezova_object* map, const char* key)
{
    const QKHashTableStr* entries = as<QKHashTableStr>(map);
    if (!entries || !key) return nullptr;
    // The lookup copies the key, which may run out of memory: then nothing is found.
    return guardedOr<const vavezova_object*>(nullptr, [&] { return toC(entries->get(key)); });
}

int VAVEZOVA_CALL vavezova_map_entries(const vavezova_object* map, vavezova_map_entry** entries,
                                       size_t* count)
{
    const QKHashTableStr* table = as<QKHashTableStr>(map);
    if (!table || !entries || !count) return VAVEZOVA_BAD_ARGUMENT;
    *entries = nullptr;
    *count = 0;
    return guardedStatus([&] {
        std::vector<vavezova_map_entry> items;
        for (const QKHashTableStr::Entry& entry : table->sortedEntries())
            // A key is the map's own std::string, so its text ends in a NUL.
            items.push_back({entry.key.data(), toC(entry.object)});
        return handOut(items, entries, count);
    });
}

const char* VAVEZOVA_CALL vavezova_tree_name(const vavezova_object* tree)
{
    return guardedOr<const char*>(nullptr, [tree] {
        const QKTreeNode* node = as<QKTreeNode>(tree);
        return node ? node->getName()->getChar() : nullptr;
    });
}

const vavezova_object* VAVEZOVA_CALL vavezova_tree_object(const vavezova_object* tree)
{
    return guardedOr<const vavezova_object*>(nullptr, [tree] {
        const QKTreeNodeWrap* node = as<QKTreeNodeWrap>(tree);
        return node ? toC(node->getObject()) : nullptr;
    });
}

size_t VAVEZOVA_CALL vavezova_tree_child_count(const vavezova_object* tree)
{
    return static_cast<size_t>(readAs(tree, &QKTreeNode::getChildCount));
}

const vavezova_object* VAVEZOVA_CALL vavezova_tree_child(const vavezova_object* tree, size_t index)
{
    return guardedOr<const vavezova_object*>(nullptr, [tree, index] {
        const QKTreeNode* node = as<QKTreeNode>(tree);
        return node && inRange(index, node->getChildCount()) ? toC(node->getChild(static_cast<int>(index)))
                                                             : nullptr;
    });
}

unsigned long VAVEZOVA_CALL vavezova_table_rows(const vavezova_object* table)
{
    return readAs(table, &QKTableEx::getRowCount);
}

unsigned long VAVEZOVA_CALL vavezova_table_cols(const vavezova_object* table)
{
    return readAs(table, &QKTableEx::getColCount);
}

unsigned long VAVEZOVA_CALL vavezova_table_header_rows(const vavezova_object* table)
{
    return readAs(table, &QKTableEx::getHeaderRows);
}

unsigned long VAVEZOVA_CALL vavezova_table_header_cols(const vavezova_object* table)
{
    return readAs(table, &QKTableEx::getHeaderCols);
}

const char* VAVEZOVA_CALL vavezova_table_cell(const vavezova_object* table, unsigned long row,
                                              unsigned long col)
{
    return guardedOr<const char*>(nullptr, [table, row, col] {
        const QKTableEx* cells = as<QKTableEx>(table);
        return cells ? cells->getValueRowCol(row, col) : nullptr;
    });
}

int VAVEZOVA_CALL vavezova_table_entries(const vavezova_object* table, vavezova_table_entry** entries,
                                         size_t* count)
{
    const QKTableEx* cells = as<QKTableEx>(table);
    if (!cells || !entries || !count) return VAVEZOVA_BAD_ARGUMENT;
    *entries = nullptr;
    *count = 0;
    return guardedStatus([&] {
        std::vector<vavezova_table_entry> items;
        cells->visitCells([&items](unsigned long row, unsigned long col, const char* text) {
            items.push_back({row, col, text});
        });
        return handOut(items, entries, count);
    });
}

vavezova_platform* VAVEZOVA_CALL vavezova_platform_hold(void)
{
    return guardedOr<vavezova_platform*>(
        nullptr, [] { return reinterpret_cast<vavezova_platform*>(new QVXmlPlatform); });
}

int VAVEZOVA_CALL vavezova_platform_is_up(const vavezova_platform* hold)
{
    return guardedOr(0,
                     [hold] { return hold && reinterpret_cast<const QVXmlPlatform*>(hold)->isUp() ? 1 : 0; });
}

void VAVEZOVA_CALL vavezova_platform_release(vavezova_platform* hold)
{
    delete reinterpret_cast<QVXmlPlatform*>(hold);
}

}  // extern "C"
