// Payloads sent through a real Axis service and decoded from its responses: plain, as the
// base64 text of a ZIP made by java.util.zip, and from the initialisation operation.

#include "AxisServer.h"
#include "PostAndWait.h"
#include "SoapRequest.h"

#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// One payload and the tree expected of it, whichever operation carries it and also when it is
// decoded without the service.
struct PayloadCase {
    const char* name;
    const char* payload;
    const char* tree;  // the decoded object as renderObjectText writes it
};

// The trees pin down what decoding changes. In library_tree the root's direct children come out as
// "core_lib" and "extra-1", while the root and the deeper "Leaf One" keep their spelling. In
// table, "My Lib" under the ZRM_QV_LibName header becomes "my_lib", a list in a cell becomes its
// strings joined by a newline, and cells that the payload leaves out, such as (0,1), are not
// listed.
const PayloadCase kPayloads[] = {
    {"string_with_references", "<string>caf&#233; &amp; cr\xc3\xa8me &lt;b&gt;</string>",
     "string \"caf\xc3\xa9 & cr\xc3\xa8me <b>\"\n"},
    // Axis writes a character beyond U+FFFF as references to its two UTF-16 surrogates;
    // the references written in the payload itself reach its own parse.
    {"string_beyond_the_bmp", "<string>smile \xf0\x9f\x98\x80 &#xD83D;&#xDE00; &#55357;&#56832;</string>",
     "string \"smile \xf0\x9f\x98\x80 \xf0\x9f\x98\x80 \xf0\x9f\x98\x80\"\n"},
    {"nested_list", "<list><string>a</string><list><string>b</string></list><other/></list>",
     "list 3\n"
     "  string \"a\"\n"
     "  list 1\n"
     "    string \"b\"\n"
     "  null\n"},
    {"map",
     "<map><name>colour</name><value>red</value>"
     "<name>sizes</name><value><list><string>S</string><string>M</string></list></value></map>",
     "map 2\n"
     "  \"colour\" = string \"red\"\n"
     "  \"sizes\" = list 2\n"
     "    string \"S\"\n"
     "    string \"M\"\n"},
    {"library_tree",
     "<tree name=\"Library Model\" owner=\"qa\">"
     "<tree name=\"Core Lib\"><tree name=\"Leaf One\"/></tree><tree name=\"Extra-1\"/></tree>",
     "tree \"Library Model\" 2\n"
     "  object = map 1\n"
     "    \"owner\" = string \"qa\"\n"
     "  tree \"core_lib\" 1\n"
     "    tree \"Leaf One\" 0\n"
     "  tree \"extra-1\" 0\n"},
    {"table",
     "<table headerRows=\"1\" headerCols=\"1\" cols=\"3\">"
     "<row number=\"0\"><column number=\"0\">key</column><column number=\"2\">ZRM_QV_LibName</column></row>"
     "<row number=\"1\"><column number=\"0\">1</column><column number=\"2\">My Lib</column></row>"
     "<row number=\"2\"><column number=\"1\"><list><string>x</string><string>y</string></list></column></row>"
     "</table>",
     "table 3 x 3 header 1 x 1\n"
     "  (0,0) \"key\"\n"
     "  (0,2) \"ZRM_QV_LibName\"\n"
     "  (1,0) \"1\"\n"
     "  (1,2) \"my_lib\"\n"
     "  (2,1) \"x\\ny\"\n"},
};

// One way for a payload to travel: request builds the envelope, name is looked for in the response
// and compressed tells the decoder how to read it.
struct Operation {
    const char* name;
    // A plain function pointer, so a builder that takes more than the payload, such as
    // delayedRequest, does not fit without a wrapper.
    std::string (*request)(const std::string& payload);
    bool compressed;
};

const Operation kOperations[] = {
    {"getPlain", plainRequest, false},
    {"getCompressed", compressedRequest, true},
    {"initAPI", initApiRequest, false},
};

// Test names then show the cases' names, not their bytes.
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }
// gtest finds PrintTo by argument-dependent lookup, so both overloads must stay in the namespace
// of their structs.
void PrintTo(const Operation& o, std::ostream* out) { *out << o.name; }

// Owns the decoder's object just long enough to render it; being declared after the decoder, the
// object is destroyed first.
std::string decodedTree(const std::string& response, bool compressed)
{
    QVSerDesSoapData decoder;
    const std::unique_ptr<QKObject> object(decoder.deserializeSoapData(response.c_str(), compressed));
    return renderObjectText(object.get());
}

// Combine pairs each payload (tuple index 0) with each operation (index 1): 6 payloads and 3
// operations make 18 tests.
class AxisDecodeTest : public ::testing::TestWithParam<std::tuple<PayloadCase, Operation>> {
protected:
    void SetUp() override { REQUIRE_AXIS_SERVER(); }
};

TEST_P(AxisDecodeTest, DecodedTreeMatchesThePayloadSent)
{
    const PayloadCase& payload = std::get<0>(GetParam());
    const Operation& operation = std::get<1>(GetParam());

    const std::optional<std::string> response =
        postAndWait(axisServer().serviceUrl(), operation.request(payload.payload));
    ASSERT_TRUE(response.has_value());
    // The text searched for, "<ns1:getPlainResponse" for getPlain, stops before the closing
    // bracket, so attributes on the element do not matter.
    EXPECT_NE(response->find(std::string("<ns1:") + operation.name + "Response"), std::string::npos)
        << *response;

    EXPECT_EQ(decodedTree(*response, operation.compressed), payload.tree);

    // The same payload decoded here, without the service, gives the same tree.
    QVSerDesSoapData decoder;
    // The flag is false even for getCompressed, because the payload itself is plain XML. A failure
    // of this check too points at the decoder or the expected tree, not at the exchange with the
    // service.
    const std::unique_ptr<QKObject> local(decoder.deserializeData(payload.payload, false));
    EXPECT_EQ(renderObjectText(local.get()), payload.tree);
}

INSTANTIATE_TEST_SUITE_P(Payloads, AxisDecodeTest,
                         ::testing::Combine(::testing::ValuesIn(kPayloads), ::testing::ValuesIn(kOperations)),
                         [](const ::testing::TestParamInfo<AxisDecodeTest::ParamType>& info) {
                             // Gives names such as map_getPlain; gtest needs them unique and made
                             // of letters, digits and underscores, which binds the name fields of
                             // both tables.
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + std::get<1>(info.param).name;
                         });

// The parameter says whether the service is asked for the table compressed, and the decoder is
// given the same flag.
class AxisLargeTableTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { REQUIRE_AXIS_SERVER(); }
};

TEST_P(AxisLargeTableTest, EveryCellArrives)
{
    const bool compressed = GetParam();
    const int rows = 3000, cols = 16;
    const std::optional<std::string> response =
        postAndWait(axisServer().serviceUrl(), tableRequest(rows, cols, compressed));
    ASSERT_TRUE(response.has_value());

    QVSerDesSoapData decoder;
    const std::unique_ptr<QKObject> object(decoder.deserializeSoapData(response->c_str(), compressed));
    // The cast of a null pointer is null as well, so the assertion below catches both a failed
    // decode and an object of another type.
    const auto table = dynamic_cast<const QVTableEx*>(object.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(ReadingExtension::rowCount(*table), static_cast<unsigned long>(rows));
    EXPECT_EQ(ReadingExtension::colCount(*table), static_cast<unsigned long>(cols));
    EXPECT_EQ(ReadingExtension::headerRows(*table), 1u);
    EXPECT_EQ(ReadingExtension::headerCols(*table), 1u);

    // Mismatches are counted rather than checked one by one, so a broken response gives one
    // failure instead of up to 48000.
    long cells = 0, wrong = 0;
    ReadingExtension::visitCells(*table, [&](unsigned long row, unsigned long col, const char* text) {
        ++cells;
        // Each cell's text names its own place, so the cell at row 12, column 3 must read "12.3";
        // a shifted or swapped cell shows up as wrong.
        if (std::to_string(row) + "." + std::to_string(col) != text) ++wrong;
    });
    // Needed beside the check of wrong, which would stay 0 if cells were missing: 3000 rows of 16
    // columns make 48000 visits.
    EXPECT_EQ(cells, static_cast<long>(rows) * cols);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Encodings, AxisLargeTableTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "compressed" : "plain";
                         });

}  // namespace
