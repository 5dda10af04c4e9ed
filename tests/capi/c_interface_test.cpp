// The C interface's own rules: its status codes, the reading functions on every kind (and
// on the wrong kind), the blocks it hands out, and the manager's requests through it.
#include "CallbackRecording.h"
#include "support/LoopbackHttpServer.h"
#include "support/ResentIdInterrupts.h"

#include <vavezova/QVObjectJson.h>
#include <vavezova/QVSerDesSoapData.h>
#include <vavezova/vavezova_c.h>

#include <qkhost/QKObject.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace test_support;

// Exercises the C interface from the caller's side: decoding XML into trees, reading the trees,
// and sending requests through managers. Decoded trees mostly pass through decodePayload into a
// Tree, which destroys them at scope end, while text, entry and result blocks are released with
// vavezova_free once their contents have been checked. The manager tests run against a loopback
// server and receive results through a callback and its context pointer. That context is shared
// with the delivery, so each test waits for the results it expects before the listener or record
// leaves scope.
struct TreeDeleter {
    void operator()(vavezova_object* tree) const { vavezova_object_destroy(tree); }
};
using Tree = std::unique_ptr<vavezova_object, TreeDeleter>;

// A failed decode is recorded and the function still returns, giving an empty Tree, because the
// fatal ASSERT macros work only in functions returning void. The second argument 0 says that the
// text is not an archive.
Tree decodePayload(const char* text)
{
    vavezova_object* tree = nullptr;
    EXPECT_EQ(vavezova_decode_payload(text, 0, &tree), VAVEZOVA_OK) << text;
    return Tree(tree);
}

// Copies the text before freeing the block, so callers have nothing to release. A null block
// becomes "<no block>", which stays distinct from "null", the JSON text of a null object.
std::string json(const vavezova_object* object)
{
    char* block = vavezova_object_json(object);
    std::string text = block ? block : "<no block>";
    vavezova_free(block);
    return text;
}

TEST(CInterfaceVersionTest, IsTheProjectsVersion)
{
    ASSERT_NE(vavezova_version(), nullptr);
    EXPECT_STREQ(vavezova_version(), VAVEZOVA_PROJECT_VERSION);
    EXPECT_EQ(vavezova_version(), vavezova_version());  // one text of the library's own
}

TEST(CInterfaceDecodeTest, StatusesAsTheCxxCallsEnd)
{
    // A non-null start value that is not a real tree: the null check below passes only if the
    // failing call itself cleared the pointer.
    vavezova_object* tree = reinterpret_cast<vavezova_object*>(1);
    EXPECT_EQ(vavezova_decode_payload("not xml", 0, &tree), VAVEZOVA_NOTHING);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(vavezova_decode_response("<list/>", 0, &tree), VAVEZOVA_NOTHING);  // no envelope
    EXPECT_EQ(vavezova_decode_payload("<list/>", 1, &tree), VAVEZOVA_NOTHING);   // no archive
    // Set again because the calls above have already cleared it. A bad argument must clear the
    // output just as undecodable text does.
    tree = reinterpret_cast<vavezova_object*>(1);
    EXPECT_EQ(vavezova_decode_payload(nullptr, 0, &tree), VAVEZOVA_BAD_ARGUMENT);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(vavezova_decode_response(nullptr, 1, &tree), VAVEZOVA_BAD_ARGUMENT);
    EXPECT_EQ(vavezova_decode_payload("<list/>", 0, nullptr), VAVEZOVA_BAD_ARGUMENT);
    EXPECT_EQ(json(nullptr), "null");
    // Both release functions accept null, so a caller can clean up without testing first.
    vavezova_object_destroy(nullptr);
    vavezova_free(nullptr);
}

// The result block of the explained calls: its fields and texts for a fault and for a
// position, and none asked for.
TEST(CInterfaceDecodeTest, ExplainedCallsSayWhy)
{
    const char* fault =
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
        "<soapenv:Fault><faultcode>soapenv:Client</faultcode><faultstring>bad</faultstring></soapenv:Fault>"
        "</soapenv:Body></soapenv:Envelope>";
    vavezova_object* tree = nullptr;
    vavezova_decode_result* why = nullptr;
    // Status and explanation are separate answers: the call returns the plain VAVEZOVA_NOTHING,
    // and the block tells that a SOAP fault was the reason.
    ASSERT_EQ(vavezova_decode_response_explained(fault, 0, &tree, &why), VAVEZOVA_NOTHING);
    EXPECT_EQ(tree, nullptr);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->status, VAVEZOVA_DECODE_SOAP_FAULT);
    EXPECT_STREQ(why->description, "the service answered with a SOAP fault: bad");
    EXPECT_STREQ(why->fault_code, "soapenv:Client");
    EXPECT_STREQ(why->fault_string, "bad");
    // The fault carries no actor element, and the missing part reads as an empty string, not as
    // null.
    EXPECT_STREQ(why->fault_actor, "");
    // One free releases the block together with its texts, so they have to be read before this.
    vavezova_free(why);

    ASSERT_EQ(vavezova_decode_payload_explained("\n<list a='1' a='2'/>", 0, &tree, &why), VAVEZOVA_NOTHING);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->status, VAVEZOVA_DECODE_NOT_WELL_FORMED);
    EXPECT_EQ(why->line, 2u);
    EXPECT_GT(why->column, 0u);
    vavezova_free(why);

    // Success hands out a block as well, with an empty description, so it needs freeing on this
    // path too.
    ASSERT_EQ(vavezova_decode_payload_explained("<list/>", 0, &tree, &why), VAVEZOVA_OK);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->status, VAVEZOVA_DECODE_DECODED);
    EXPECT_STREQ(why->description, "");
    vavezova_free(why);
    vavezova_object_destroy(tree);

    ASSERT_EQ(vavezova_decode_payload_explained("<list/>", 0, &tree, nullptr), VAVEZOVA_OK);
    vavezova_object_destroy(tree);
    // At this point why still holds the address freed above, so the null check proves that the
    // rejected call overwrote it.
    EXPECT_EQ(vavezova_decode_payload_explained(nullptr, 0, &tree, &why), VAVEZOVA_BAD_ARGUMENT);
    EXPECT_EQ(why, nullptr);
}

TEST(CInterfaceDecodeTest, JsonIsTheLibrarysJson)
{
    // The quote and the newline need escaping in JSON, so the comparison covers more than the
    // layout of the nested list and map.
    const char* payload = "<list><string>a\"\n</string><map><name>k</name><value>v</value></map></list>";
    Tree tree = decodePayload(payload);
    QVSerDesSoapData decoder;
    std::unique_ptr<QKObject> same(decoder.deserializeData(payload, false));
    EXPECT_EQ(json(tree.get()), QVObjectJson::write(same.get()));
}

TEST(CInterfaceReadTest, EveryKind)
{
    // One list holding each kind in turn. The map's names and the table's rows are written out of
    // order on purpose, so that the ordering checks on the entry blocks mean something.
    Tree tree = decodePayload(
        "<list><string>s</string><other/>"
        "<map><name>b</name><value>2</value><name>a</name><value><list/></value></map>"
        "<tree name=\"root\" x=\"1\"><tree name=\"child\"/></tree>"
        "<table headerRows=\"1\" headerCols=\"2\"><row number=\"3\"><column number=\"1\">c31</column></row>"
        "<row number=\"0\"><column number=\"0\">c00</column></row></table></list>");
    const vavezova_object* list = tree.get();
    ASSERT_EQ(vavezova_object_kind(list), VAVEZOVA_KIND_LIST);
    ASSERT_EQ(vavezova_list_size(list), 5u);
    EXPECT_EQ(vavezova_list_item(list, 5), nullptr);
    // The largest index there is. Narrowed to a signed int it would become -1 and slip past a
    // plain upper-bound test.
    EXPECT_EQ(vavezova_list_item(list, static_cast<size_t>(-1)), nullptr);

    const vavezova_object* string = vavezova_list_item(list, 0);
    EXPECT_EQ(vavezova_object_kind(string), VAVEZOVA_KIND_STRING);
    EXPECT_STREQ(vavezova_string_text(string), "s");
    EXPECT_EQ(vavezova_list_item(list, 1), nullptr);  // an unknown element is a null item
    EXPECT_EQ(vavezova_object_kind(nullptr), VAVEZOVA_KIND_NULL);

    const vavezova_object* map = vavezova_list_item(list, 2);
    ASSERT_EQ(vavezova_object_kind(map), VAVEZOVA_KIND_MAP);
    EXPECT_EQ(vavezova_map_size(map), 2u);
    EXPECT_STREQ(vavezova_string_text(vavezova_map_get(map, "b")), "2");
    EXPECT_EQ(vavezova_map_get(map, "c"), nullptr);
    EXPECT_EQ(vavezova_map_get(map, nullptr), nullptr);
    // The entries come in one block for the caller to free, but the items in it still belong to
    // the tree: the item for "b" is the very pointer that vavezova_map_get returns.
    vavezova_map_entry* entries = nullptr;
    size_t count = 0;
    ASSERT_EQ(vavezova_map_entries(map, &entries, &count), VAVEZOVA_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(entries[0].key, "a");  // byte order
    EXPECT_EQ(vavezova_object_kind(entries[0].item), VAVEZOVA_KIND_LIST);
    EXPECT_STREQ(entries[1].key, "b");
    EXPECT_EQ(entries[1].item, vavezova_map_get(map, "b"));
    vavezova_free(entries);

    const vavezova_object* node = vavezova_list_item(list, 3);
    ASSERT_EQ(vavezova_object_kind(node), VAVEZOVA_KIND_TREE);
    EXPECT_STREQ(vavezova_tree_name(node), "root");
    // The attributes of a tree element other than its name end up in a map, here x with "1". The
    // child has a name alone, so its object is null.
    EXPECT_STREQ(vavezova_string_text(vavezova_map_get(vavezova_tree_object(node), "x")), "1");
    ASSERT_EQ(vavezova_tree_child_count(node), 1u);
    EXPECT_STREQ(vavezova_tree_name(vavezova_tree_child(node, 0)), "child");
    EXPECT_EQ(vavezova_tree_object(vavezova_tree_child(node, 0)), nullptr);
    EXPECT_EQ(vavezova_tree_child(node, 1), nullptr);

    const vavezova_object* table = vavezova_list_item(list, 4);
    ASSERT_EQ(vavezova_object_kind(table), VAVEZOVA_KIND_TABLE);
    // Sizes follow the highest numbers used, not the count of elements: row number 3 gives 4 rows
    // and column number 1 gives 2 columns, though two cells are filled. An unfilled cell such as
    // (1, 1) reads as null.
    EXPECT_EQ(vavezova_table_rows(table), 4u);
    EXPECT_EQ(vavezova_table_cols(table), 2u);
    EXPECT_EQ(vavezova_table_header_rows(table), 1u);
    EXPECT_EQ(vavezova_table_header_cols(table), 2u);
    EXPECT_STREQ(vavezova_table_cell(table, 3, 1), "c31");
    EXPECT_EQ(vavezova_table_cell(table, 1, 1), nullptr);
    vavezova_table_entry* cells = nullptr;
    ASSERT_EQ(vavezova_table_entries(table, &cells, &count), VAVEZOVA_OK);
    ASSERT_EQ(count, 2u);
    // Row 3 comes first in the payload, yet row 0 is first here. The two empty cells rows between
    // them get no entry.
    EXPECT_EQ(cells[0].row, 0u);  // by row
    EXPECT_STREQ(cells[0].text, "c00");
    EXPECT_EQ(cells[1].row, 3u);
    EXPECT_EQ(cells[1].col, 1u);
    vavezova_free(cells);
}

TEST(CInterfaceReadTest, WrongKindGivesNothing)
{
    Tree tree = decodePayload("<map><name>k</name><value>v</value></map>");
    const vavezova_object* map = tree.get();
    const vavezova_object* string = vavezova_map_get(map, "k");
    // The cast gives both list elements one type, without which the loop's braced list could not
    // be deduced. A null object must answer just as an object of another kind does.
    for (const vavezova_object* other : {string, static_cast<const vavezova_object*>(nullptr)}) {
        EXPECT_EQ(vavezova_map_size(other), 0u);
        EXPECT_EQ(vavezova_map_get(other, "k"), nullptr);
        EXPECT_EQ(vavezova_table_rows(other), 0u);
        EXPECT_EQ(vavezova_table_cell(other, 0, 0), nullptr);
        EXPECT_EQ(vavezova_tree_child_count(other), 0u);
    }
    EXPECT_EQ(vavezova_string_text(map), nullptr);
    EXPECT_EQ(vavezova_list_size(map), 0u);
    EXPECT_EQ(vavezova_list_item(map, 0), nullptr);
    EXPECT_EQ(vavezova_tree_name(map), nullptr);
    EXPECT_EQ(vavezova_tree_object(map), nullptr);
    vavezova_map_entry* entries = nullptr;
    vavezova_table_entry* cells = nullptr;
    size_t count = 7;
    EXPECT_EQ(vavezova_map_entries(string, &entries, &count), VAVEZOVA_BAD_ARGUMENT);
    EXPECT_EQ(vavezova_map_entries(map, nullptr, &count), VAVEZOVA_BAD_ARGUMENT);
    EXPECT_EQ(vavezova_table_entries(map, &cells, &count), VAVEZOVA_BAD_ARGUMENT);
    Tree empty = decodePayload("<map/>");
    // An empty map is a success with no block, unlike the wrong kind above, which is a bad
    // argument. Callers therefore have to go by the status, not by a null pointer.
    ASSERT_EQ(vavezova_map_entries(empty.get(), &entries, &count), VAVEZOVA_OK);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(CInterfacePlatformTest, HoldsNestAcrossDecodes)
{
    vavezova_platform* outer = vavezova_platform_hold();
    vavezova_platform* inner = vavezova_platform_hold();
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(vavezova_platform_is_up(outer));
    EXPECT_TRUE(vavezova_platform_is_up(inner));
    EXPECT_FALSE(vavezova_platform_is_up(nullptr));
    vavezova_platform_release(inner);
    // Decoded while the outer hold remains, after the inner one was released, and read once both
    // are gone: the tree does not depend on a hold to stay readable.
    Tree tree = decodePayload("<string>x</string>");
    vavezova_platform_release(outer);
    vavezova_platform_release(nullptr);
    EXPECT_STREQ(vavezova_string_text(tree.get()), "x");
}

TEST(CInterfaceManagerTest, SendsInterruptsAndOutlivesItsManager)
{
    // The path picks the behaviour: /silent gets no answer, /slow gets its echo after 300 ms, and
    // any other path gets its echo at once.
    LoopbackHttpServer server([](const RecordedRequest& request) {
        if (request.requestLine.find(" /silent ") != std::string::npos) return Reply::silent();
        Reply reply = Reply::ok("echo:" + request.body);
        if (request.requestLine.find(" /slow ") != std::string::npos) reply.after(300);
        return reply;
    });
    RecordingListener listener;
    // A manager without a response function is refused at creation.
    EXPECT_EQ(vavezova_manager_create("x", nullptr, nullptr), nullptr);
    vavezova_manager* manager = vavezova_manager_create(server.url("/").c_str(), recordResponse, &listener);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(vavezova_manager_send(nullptr, 1, "a"), VAVEZOVA_BAD_ARGUMENT);
    EXPECT_EQ(vavezova_manager_send(manager, 1, nullptr), VAVEZOVA_BAD_ARGUMENT);
    ASSERT_EQ(vavezova_manager_send(manager, 1, "a"), VAVEZOVA_OK);
    // Waiting here makes sure that request 1 is delivered while its manager still exists; the
    // destroyed-in-flight case comes separately below.
    ASSERT_TRUE(listener.waitForCount(1, 10000));
    vavezova_manager_destroy(manager);

    vavezova_manager* silent =
        vavezova_manager_create(server.url("/silent").c_str(), recordResponse, &listener);
    ASSERT_EQ(vavezova_manager_send(silent, 2, "b"), VAVEZOVA_OK);
    vavezova_manager_interrupt(silent, 2);
    // No request has the id 99, and interrupting it must do no harm.
    vavezova_manager_interrupt(silent, 99);
    vavezova_manager_destroy(silent);

    // Destroyed with its request in flight: the request still delivers.
    vavezova_manager* slow = vavezova_manager_create(server.url("/slow").c_str(), recordResponse, &listener);
    ASSERT_EQ(vavezova_manager_send(slow, 3, "c"), VAVEZOVA_OK);
    vavezova_manager_destroy(slow);
    // Two deliveries are due, for ids 1 and 3, since the interrupted id 2 delivers nothing. The
    // wait also keeps the listener alive until the slow request has finished with it.
    ASSERT_TRUE(listener.waitForCount(2, 10000));
    ASSERT_EQ(listener.deliveriesFor(1).size(), 1u);
    EXPECT_EQ(listener.deliveriesFor(1)[0].text, "echo:a");
    EXPECT_TRUE(listener.deliveriesFor(2).empty());
    ASSERT_EQ(listener.deliveriesFor(3).size(), 1u);
    EXPECT_EQ(listener.deliveriesFor(3)[0].text, "echo:c");
}

// What the outcome function is given, copied; and a manager to destroy from inside it.
struct OutcomeRecord {
    // Guards the outcomes and bodies, which the callback fills while the test waits. destroyInside
    // is set before the send and read without the lock.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<vavezova_outcome> outcomes;  // body and curl_message no longer valid
    std::vector<std::string> bodies;
    vavezova_manager* destroyInside = nullptr;
};

void VAVEZOVA_CALL recordOutcome(void* context, int, const vavezova_outcome* outcome)
{
    OutcomeRecord& record = *static_cast<OutcomeRecord*>(context);
    // Destroying comes first, so that the outcome and its body are read afterwards and must still
    // be valid then.
    if (record.destroyInside) vavezova_manager_destroy(record.destroyInside);
    std::lock_guard<std::mutex> guard(record.lock);
    record.outcomes.push_back(*outcome);
    // The body is copied by its length because it may contain zero bytes. A missing body is stored
    // as "(null)", which keeps it apart from an empty one.
    record.bodies.push_back(outcome->body ? std::string(outcome->body, outcome->length) : "(null)");
    // Notified with the lock held: the waiting test cannot go on and destroy the record before
    // this call is done with it.
    record.changed.notify_all();
}

TEST(CInterfaceManagerTest, TheOutcomeFunctionIsToldHowEachRequestEnded)
{
    LoopbackHttpServer server([](const RecordedRequest& request) {
        if (request.requestLine.find(" /silent ") != std::string::npos) return Reply::silent();
        if (request.requestLine.find(" /fault ") != std::string::npos) return Reply::status(500, "<fault/>");
        return Reply::ok(std::string("a\0b", 3));
    });
    EXPECT_EQ(vavezova_manager_create_ex("x", nullptr, nullptr, nullptr), nullptr);
    // The second field limits the whole request to 300 ms, and the zeros leave the other limits
    // unset. The /silent case runs into it and must report that same 300 in limit_ms.
    vavezova_limits limits = {0, 300, 0, 0, 0};
    struct Case {
        std::string url;
        const vavezova_limits* limits;
        int kind, reason;
        long status;
        int limit;
        std::string body;
    } cases[] = {
        {server.url("/"), nullptr, VAVEZOVA_REQUEST_ANSWERED, VAVEZOVA_NO_REASON, 200, VAVEZOVA_NO_LIMIT,
         std::string("a\0b", 3)},
        {server.url("/fault"), nullptr, VAVEZOVA_REQUEST_ANSWERED, VAVEZOVA_NO_REASON, 500, VAVEZOVA_NO_LIMIT,
         "<fault/>"},
        {server.url("/silent"), &limits, VAVEZOVA_REQUEST_FAILED, VAVEZOVA_TIMED_OUT, 0, VAVEZOVA_WHOLE_LIMIT,
         "(null)"},
        {"http://127.0.0.1:1/", nullptr, VAVEZOVA_REQUEST_FAILED, VAVEZOVA_CONNECTION_REFUSED, 0,
         VAVEZOVA_NO_LIMIT, "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        OutcomeRecord record;
        vavezova_manager* manager =
            vavezova_manager_create_ex(c.url.c_str(), c.limits, recordOutcome, &record);
        ASSERT_NE(manager, nullptr);
        // Destroyed from inside its own outcome function: the request finishes its delivery.
        record.destroyInside = manager;
        ASSERT_EQ(vavezova_manager_send(manager, 7, "q"), VAVEZOVA_OK);
        std::unique_lock<std::mutex> lock(record.lock);
        // The predicate covers an outcome that arrives before the wait begins, when the
        // notification would otherwise be missed.
        ASSERT_TRUE(record.changed.wait_for(lock, std::chrono::seconds(20),
                                            [&] { return !record.outcomes.empty(); }));
        const vavezova_outcome& got = record.outcomes.at(0);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.reason, c.reason);
        // An HTTP error is still an answer: the /fault case ends as answered with status 500 and
        // its body, while the requests that failed without a reply have status 0.
        EXPECT_EQ(got.http_status, c.status);
        EXPECT_EQ(got.limit, c.limit);
        EXPECT_EQ(got.limit_ms, c.limit == VAVEZOVA_WHOLE_LIMIT ? 300 : 0);
        EXPECT_EQ(record.bodies.at(0), c.body);
        // The length is a copied number and stays usable after the callback, unlike the body
        // pointer beside it. For "a\0b" it is 3, where counting up to the first zero byte would
        // give 1.
        EXPECT_EQ(got.length, c.kind == VAVEZOVA_REQUEST_ANSWERED ? c.body.size() : 0u);
        EXPECT_EQ(got.curl_code != 0, c.kind == VAVEZOVA_REQUEST_FAILED);
    }
}

// The C manager shows no sign when an interrupted request has ended: the check waits
// past the slowest reply, with a second to spare for the aborted transfers to end.
TEST(CInterfaceManagerTest, InterruptStopsEveryRequestOfTheId)
{
    LoopbackHttpServer server(&replyAfterAskedDelay);
    RecordingListener listener;
    vavezova_manager* manager = vavezova_manager_create(server.url("/").c_str(), recordResponse, &listener);
    ASSERT_NE(manager, nullptr);
    std::chrono::steady_clock::time_point lastSend;
    // Adapts the C calls to the shared interrupt checks: how to send, how to interrupt, and how to
    // wait until nothing more can arrive.
    const ResentIdManager calls = {
        [&](int id, const std::string& text) {
            // Taken before each send, so the wait runs 2500 ms from the latest one and is not
            // added on top of time already spent.
            lastSend = std::chrono::steady_clock::now();
            EXPECT_EQ(vavezova_manager_send(manager, id, text.c_str()), VAVEZOVA_OK);
        },
        [&](int id) { vavezova_manager_interrupt(manager, id); },
        [&] { std::this_thread::sleep_until(lastSend + std::chrono::milliseconds(2500)); },
    };
    int id = 0;
    // Each case gets an id of its own, because all cases share one listener and a delivery from
    // one must not count for another.
    for (const ResentIdCase& c : resentIdCases()) checkResentIdInterrupts(c, calls, listener, ++id);
    vavezova_manager_destroy(manager);
}

// Connection settings through the C call: kept connections on, and off again with null.
TEST(CInterfaceManagerTest, ConnectionSettingsAreTheManagers)
{
    LoopbackHttpServer server;
    server.keepConnections();
    RecordingListener listener;
    EXPECT_EQ(vavezova_manager_set_connection(nullptr, nullptr), VAVEZOVA_BAD_ARGUMENT);
    vavezova_manager* manager = vavezova_manager_create(server.url("/").c_str(), recordResponse, &listener);
    ASSERT_NE(manager, nullptr);
    // The 1 turns kept connections on, and the null texts leave the other settings alone.
    vavezova_connection_settings settings = {1, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(vavezova_manager_set_connection(manager, &settings), VAVEZOVA_OK);
    for (int id = 1; id <= 3; ++id) {
        ASSERT_EQ(vavezova_manager_send(manager, id, "k"), VAVEZOVA_OK);
        // Each reply is awaited before the next send, so the connection is free again. Overlapping
        // requests could open a second one and spoil the count of 1.
        ASSERT_TRUE(listener.waitForCount(static_cast<std::size_t>(id), 10000));
    }
    EXPECT_EQ(server.connections(), 1);
    ASSERT_EQ(vavezova_manager_set_connection(manager, nullptr), VAVEZOVA_OK);
    ASSERT_EQ(vavezova_manager_send(manager, 4, "f"), VAVEZOVA_OK);
    ASSERT_TRUE(listener.waitForCount(4, 10000));
    // The fourth request opens a connection of its own although a kept one existed, which brings
    // the count from 1 to 2, and its request line is back to HTTP/1.0.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.requests().back().requestLine, "POST / HTTP/1.0");
    vavezova_manager_destroy(manager);
}

}  // namespace
