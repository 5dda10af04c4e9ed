// A host whose own library-path library throws: this program defines
// DorvexUtil::libNameToFilesys itself, as a host that links its real host libraries does,
// and the shared library's decoder calls this one. Whatever it throws, no exception
// leaves the C interface: running out of memory gives VAVEZOVA_OUT_OF_MEMORY, any other
// exception VAVEZOVA_FAILED, both with no tree, and the next decode works as before.
#include <vavezova/vavezova_c.h>

#include <qkhost/DorvexUtil.h>
#include <qkhost/QKStatus.h>
#include <qkhost/QKString.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

// What the next library-name mapping throws; nothing when null.
void (*gThrow)() = nullptr;

const char* const kPayload = "<map><name>ZRM_QV_LibName</name><value>Sales Model</value></map>";
const char* const kResponse =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
    "<ns1:getPlainResponse xmlns:ns1=\"urn:x\"><getPlainReturn>"
    "&lt;map&gt;&lt;name&gt;ZRM_QV_LibName&lt;/name&gt;&lt;value&gt;Sales Model&lt;/value&gt;&lt;/map&gt;"
    "</getPlainReturn></ns1:getPlainResponse></soapenv:Body></soapenv:Envelope>";

using Decode = int (*)(const char*, int, vavezova_object**);

struct Entry {
    const char* name;
    Decode decode;
    const char* text;
};
const Entry kEntries[] = {
    {"vavezova_decode_payload", vavezova_decode_payload, kPayload},
    {"vavezova_decode_response", vavezova_decode_response, kResponse},
};

struct Thrown {
    const char* what;
    void (*raise)();
    int status;
};
const Thrown kThrown[] = {
    {"std::length_error", [] { throw std::length_error("basic_string::_M_create"); }, VAVEZOVA_FAILED},
    {"std::runtime_error", [] { throw std::runtime_error("host failure"); }, VAVEZOVA_FAILED},
    {"an int", [] { throw 7; }, VAVEZOVA_FAILED},
    {"std::bad_alloc", [] { throw std::bad_alloc(); }, VAVEZOVA_OUT_OF_MEMORY},
};

// The library name that entry decodes to.
std::string decodedName(const Entry& entry)
{
    vavezova_object* tree = nullptr;
    if (entry.decode(entry.text, 0, &tree) != VAVEZOVA_OK) return "<not decoded>";
    const char* name = vavezova_string_text(vavezova_map_get(tree, "ZRM_QV_LibName"));
    std::string text = name ? name : "<no name>";
    vavezova_object_destroy(tree);
    return text;
}

TEST(ThrowingHost, NoExceptionLeavesADecode)
{
    for (const Entry& entry : kEntries) {
        // The decoder reaches this program's mapping, not the stand-in's.
        EXPECT_EQ(decodedName(entry), "mapped") << entry.name;
        for (const Thrown& thrown : kThrown) {
            SCOPED_TRACE(std::string(entry.name) + ", the host throwing " + thrown.what);
            gThrow = thrown.raise;
            vavezova_object* tree = reinterpret_cast<vavezova_object*>(&gThrow);
            int status = -1;
            EXPECT_NO_THROW(status = entry.decode(entry.text, 0, &tree));
            gThrow = nullptr;
            EXPECT_EQ(status, thrown.status);
            EXPECT_EQ(tree, nullptr);
            EXPECT_EQ(decodedName(entry), "mapped") << "the decode after it";
        }
    }
}

}  // namespace

// The host's library-path library: maps every name to "mapped", or throws.
QKStatus* DorvexUtil::libNameToFilesys(const char*, QKString* fileName, QKString*)
{
    if (gThrow) gThrow();
    if (fileName) *fileName = "mapped";
    return QKStatus::ok();
}
