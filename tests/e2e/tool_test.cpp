// The vavezova tool as a user runs it: on the bundled examples, and against the real Axis
// service.

#include "AxisServer.h"
#include "Command.h"
#include "SoapRequest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

// Runs the built tool through runCommand and checks its exit status, standard output and standard
// error. Two tables feed parameterised suites: kOfflineCases pairs command lines with their
// results, and kUndecodedCases pairs response texts with the one line that explains why they don't
// decode. Separate tests cover the time-out option, the JSON text and runs under a capped address
// space. ToolAxisTest sends requests to the Axis service, which the other suites do without. Files
// a test writes go into a temporary folder that is removed afterwards, and markers in the offline
// table stand for folders whose paths are known only at run time.
const std::string kTool = VAVEZOVA_TOOL;
const std::string kExamples = VAVEZOVA_EXAMPLES_DIR;
// The folder with the expected JSON texts and the nested payload, used by OrdinaryTreesAsTheyWere.
// It has no marker, so paths into it are joined directly.
const std::string kJsonFixtures = VAVEZOVA_JSON_FIXTURES;

// The number after map, tree or list counts its entries, child trees or items: "Library Model" 2
// counts core_data and price_lists, and its object is printed first but not counted. Three cases
// share this text, since a response, standard input and a bare payload must all give the same
// tree. The bytes c3 a9 are the UTF-8 form of U+00E9.
const char* const kCatalogTree = "map 4\n"
                                 "  \"ZRM_QV_LibName\" = string \"sales_model_2024\"\n"
                                 "  \"libraries\" = tree \"Library Model\" 2\n"
                                 "    object = map 1\n"
                                 "      \"revision\" = string \"12\"\n"
                                 "    tree \"core_data\" 2\n"
                                 "      tree \"Customers\" 0\n"
                                 "      tree \"Products\" 0\n"
                                 "    tree \"price_lists\" 0\n"
                                 "  \"owner\" = string \"Finance & Control\"\n"
                                 "  \"regions\" = list 3\n"
                                 "    string \"North\"\n"
                                 "    string \"South\"\n"
                                 "    string \"Caf\xc3\xa9 Quarter\"\n";

// Only the first two lines of the table's tree. That is enough because expectToolResult compares
// just the start of the output when the expected status is 0.
const char* const kPriceTableStart = "table 5 x 4 header 1 x 1\n"
                                     "  (0,0) \"Product\"\n";

// One run of the tool and what it must give. Rows are filled by position, so a new field or a
// changed order affects every row of kOfflineCases.
struct ToolCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // The table is built before the temporary folder exists, so the paths are put in only when the
    // test runs.
    std::vector<std::string> arguments;  // markers replaced as expanded() says
    // May hold a marker as well. Null differs from a file name: decode_empty_input passes null and
    // expects the tool to find the response empty.
    const char* input;                   // standard input from this file, when not null
    // In these cases 2 goes with a bad command line or input that can't be read, and 1 with a
    // request that got no response or a text that did not decode in full.
    int exitStatus;
    // Must not be null, as a std::string is made from it, and its markers are not replaced. A
    // failing run may still have output: decode_truncated_payload expects a tree together with
    // status 1.
    const char* outStart;  // the start of standard output; all of it when the run fails
    // Null when only the form matters: one line that starts with the tool's name. Otherwise
    // markers are replaced here too, so a message can quote a path in the temporary folder.
    const char* err;       // the whole of standard error
};

// Test names then show the case's name, not its bytes.
void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

// A folder of the suite's own, holding response.xml: a valid SOAP response.
std::string gTemporaryFolder;

// text with "EXAMPLES/" replaced by the examples folder and "TEMPORARY/" by the suite's
// own folder, wherever they stand.
std::string expanded(std::string text)
{
    // The pairs are built on each call, so gTemporaryFolder is read as it stands then. Text with a
    // TEMPORARY/ marker must therefore be expanded after SetUpTestSuite has run.
    for (const auto& [marker, folder] :
         {std::pair<std::string, std::string>{"EXAMPLES/", kExamples},
          std::pair<std::string, std::string>{"TEMPORARY/", gTemporaryFolder}}) {
        // Replaces the first place where the marker stands, so a text carries each marker at most
        // once. The marker's own slash is part of what is cut out, which is why one is added after
        // the folder.
        const size_t at = text.find(marker);
        if (at != std::string::npos) text.replace(at, marker.size(), folder + "/");
    }
    return text;
}

// Shared by the call and post cases, which must refuse a file URL in the same words. The
// response.xml it names is a real, decodable response, so a tool that did read the file would show
// it by printing something.
const char* const kFileUrlNotSent = "vavezova: nothing received from file://TEMPORARY/response.xml: the "
                                    "URL's scheme is file, and the library sends only http and https "
                                    "requests\n";

// Grouped by what is tried: reading each form of input, reading it the wrong way round, bad
// command lines, and URLs from which nothing comes back. Port 1 on the local machine serves as an
// address where nothing listens, so those cases need no network. The timeout_largest case shows
// that 86400000 itself is accepted: the run gets as far as the refused connection and ends with 1,
// not with the 2 of a bad option.
const ToolCase kOfflineCases[] = {
    {"decode_plain", {"decode", "EXAMPLES/responses/library-catalog.xml"}, nullptr, 0, kCatalogTree, ""},
    {"decode_compressed",
     {"decode", "--compressed", "EXAMPLES/responses/price-table.compressed.xml"},
     nullptr,
     0,
     kPriceTableStart,
     ""},
    {"decode_init_api",
     {"decode", "EXAMPLES/responses/init-session.xml"},
     nullptr,
     0,
     "map 5\n  \"ZRM_QV_LibList\" = list 2\n    string \"sales_model_2024\"\n",
     ""},
    {"decode_standard_input", {"decode", "-"}, "EXAMPLES/responses/library-catalog.xml", 0, kCatalogTree, ""},
    {"decode_payload",
     {"decode", "--payload", "EXAMPLES/payloads/library-catalog.xml"},
     nullptr,
     0,
     kCatalogTree,
     ""},
    // A payload read the other way says which way it decodes.
    {"decode_compressed_as_plain",
     {"decode", "EXAMPLES/responses/price-table.compressed.xml"},
     nullptr,
     1,
     "",
     "vavezova: the payload in getPriceTableReturn decoded to nothing; it decodes with --compressed\n"},
    {"decode_plain_as_compressed",
     {"decode", "--compressed", "EXAMPLES/responses/library-catalog.xml"},
     nullptr,
     1,
     "",
     "vavezova: the compressed payload in getLibraryCatalogReturn is not a readable ZIP archive (result "
     "code 6); it decodes without --compressed\n"},
    {"decode_bare_plain_payload_as_compressed",
     {"decode", "--payload", "--compressed", "EXAMPLES/payloads/library-catalog.xml"},
     nullptr,
     1,
     "",
     "vavezova: the compressed payload is not a readable ZIP archive (result code 6); it decodes without "
     "--compressed\n"},
    // A bare payload read as a response, and a response read as a payload, say so too.
    {"decode_not_soap",
     {"decode", "EXAMPLES/payloads/price-table.xml"},
     nullptr,
     1,
     "",
     "vavezova: not a SOAP response: no soapenv:Body element; it decodes with --payload\n"},
    {"decode_response_as_payload",
     {"decode", "--payload", "EXAMPLES/responses/library-catalog.xml"},
     nullptr,
     1,
     "",
     "vavezova: no object could be decoded from the payload; it decodes without --payload\n"},
    {"decode_response_as_compressed_payload",
     {"decode", "--payload", "--compressed", "EXAMPLES/responses/library-catalog.xml"},
     nullptr,
     1,
     "",
     "vavezova: the compressed payload is not a readable ZIP archive (result code 6); it decodes without "
     "--payload and --compressed\n"},
    {"decode_compressed_response_as_payload",
     {"decode", "--payload", "EXAMPLES/responses/price-table.compressed.xml"},
     nullptr,
     1,
     "",
     "vavezova: no object could be decoded from the payload; it decodes without --payload and with "
     "--compressed\n"},

    {"decode_missing_file", {"decode", "EXAMPLES/no-such-file.xml"}, nullptr, 2, "", nullptr},
    {"decode_folder", {"decode", "EXAMPLES/payloads"}, nullptr, 2, "", nullptr},
    {"decode_folder_on_standard_input",
     {"decode", "-"},
     "EXAMPLES/payloads",
     2,
     "",
     "vavezova: cannot read standard input: Is a directory\n"},
    {"decode_empty_input", {"decode"}, nullptr, 1, "", "vavezova: the response is empty\n"},
    {"no_command", {}, nullptr, 2, "", "vavezova: A subcommand is required (see vavezova --help)\n"},
    // A word in place of the command is named.
    {"unknown_command",
     {"bogus"},
     nullptr,
     2,
     "",
     "vavezova: unknown command 'bogus': the commands are decode, post and call (see vavezova --help)\n"},
    {"unknown_command_with_file",
     {"decod", "EXAMPLES/responses/library-catalog.xml"},
     nullptr,
     2,
     "",
     "vavezova: unknown command 'decod': the commands are decode, post and call (see vavezova --help)\n"},
    {"unknown_option_without_command",
     {"--bogus"},
     nullptr,
     2,
     "",
     "vavezova: unknown option '--bogus' and no command: the commands are decode, post and call (see "
     "vavezova --help)\n"},
    {"unknown_option", {"decode", "--zip"}, nullptr, 2, "", nullptr},
    {"post_without_url", {"post"}, nullptr, 2, "", nullptr},
    {"bad_timeout", {"call", "http://127.0.0.1:1/", "--timeout-ms", "soon"}, nullptr, 2, "", nullptr},
    {"timeout_largest",
     {"call", "http://127.0.0.1:1/", "--timeout-ms", "86400000",
      "EXAMPLES/requests/getPlain-library-catalog.xml"},
     nullptr,
     1,
     "",
     "vavezova: nothing received from http://127.0.0.1:1/: the connection was refused: nothing listens on "
     "127.0.0.1 port 1\n"},
    {"version", {"--version"}, nullptr, 0, "vavezova 0.1.0\n", ""},
    // The tree of text cut short is printed, and said to be incomplete.
    {"decode_truncated_payload",
     {"decode", "--payload", "TEMPORARY/truncated-payload.xml"},
     nullptr,
     1,
     "map 3\n"
     "  \"ZRM_QV_LibName\" = string \"sales_model_2024\"\n"
     "  \"libraries\" = tree \"Library Model\" 1\n"
     "    object = map 1\n"
     "      \"revision\" = string \"12\"\n"
     "    tree \"core_data\" 2\n"
     "      tree \"Customers\" 0\n"
     "      tree \"Products\" 0\n"
     "  \"owner\" = string \"Finance & Control\"\n",
     "vavezova: the tree above is incomplete: the text is not well-formed XML: unexpected end of input (line "
     "8, "
     "column 12)\n"},
    {"help", {"--help"}, nullptr, 0, "Decodes SOAP responses into object trees", ""},
    // Why nothing was received, as far as the URL and a connection tell.
    {"nothing_received",
     {"call", "http://127.0.0.1:1/", "EXAMPLES/requests/getPlain-library-catalog.xml"},
     nullptr,
     1,
     "",
     "vavezova: nothing received from http://127.0.0.1:1/: the connection was refused: nothing listens on "
     "127.0.0.1 port 1\n"},
    {"scheme_not_sent",
     {"post", "nosuch://127.0.0.1:1/", "EXAMPLES/requests/getPlain-library-catalog.xml"},
     nullptr,
     1,
     "",
     "vavezova: nothing received from nosuch://127.0.0.1:1/: the URL's scheme is nosuch, and the library "
     "sends "
     "only http and https requests\n"},
    // A file URL is not read, though libcurl could read it: the response in the file is
    // neither printed nor decoded.
    {"file_url_not_read_by_call",
     {"call", "file://TEMPORARY/response.xml", "EXAMPLES/requests/getPlain-library-catalog.xml"},
     nullptr,
     1,
     "",
     kFileUrlNotSent},
    {"file_url_not_read_by_post",
     {"post", "file://TEMPORARY/response.xml", "EXAMPLES/requests/getPlain-library-catalog.xml"},
     nullptr,
     1,
     "",
     kFileUrlNotSent},
    {"malformed_url",
     {"call", "http://127.0.0.1:99999/", "EXAMPLES/requests/getPlain-library-catalog.xml"},
     nullptr,
     1,
     "",
     "vavezova: nothing received from http://127.0.0.1:99999/: the URL is malformed: Port number was not a "
     "decimal number between 0 and 65535\n"},
};

// Uses only EXPECT checks, so one run reports a wrong status, wrong output and wrong message
// together instead of stopping at the first.
void expectToolResult(const ToolCase& c, const CommandResult& result)
{
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    if (c.exitStatus == 0) {
        // When the output is shorter than outStart, substr gives all of it and the comparison
        // fails, so no length check is needed first. The whole output is printed on failure, not
        // just the part compared.
        EXPECT_EQ(result.out.substr(0, std::string(c.outStart).size()), c.outStart) << result.out;
    } else {
        // Compared whole, so that a failing run with an empty outStart proves that nothing was
        // printed before the failure.
        EXPECT_EQ(result.out, c.outStart);
    }
    if (c.err) {
        // The final newline is part of the expected text. An empty string here demands that
        // standard error stays silent.
        EXPECT_EQ(result.err, expanded(c.err));
    } else {
        // One line, naming the tool.
        EXPECT_EQ(result.err.rfind("vavezova: ", 0), 0u) << result.err;
        // The first newline must also be the last character, so there is exactly one line. For
        // empty text both sides would be npos and agree; the check of the prefix above is what
        // fails then.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

// The folder belongs to the suite rather than to one test: GoogleTest calls the static set-up once
// before the first case and the static tear-down once after the last. The cases only read from it,
// so their order does not matter.
class ToolOfflineTest : public ::testing::TestWithParam<ToolCase> {
protected:
    static void SetUpTestSuite()
    {
        // Must come first, because the copies below and later calls of expanded() use the name.
        gTemporaryFolder = makeTemporaryFolder("vavezova-offline-");
        std::filesystem::copy_file(kExamples + "/responses/library-catalog.xml",
                                   gTemporaryFolder + "/response.xml");
        // A payload file cut short: its first 300 bytes.
        std::ifstream whole(kExamples + "/payloads/library-catalog.xml", std::ios::binary);
        // Takes for granted that the example has at least 300 bytes; with fewer, the rest of the
        // string would stay zero bytes and be written to the file. Another length, or an edited
        // example, changes the tree and the line and column expected by decode_truncated_payload.
        std::string start(300, '\0');
        whole.read(&start[0], static_cast<std::streamsize>(start.size()));
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a case reads it.
        std::ofstream(gTemporaryFolder + "/truncated-payload.xml", std::ios::binary) << start;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(gTemporaryFolder); }
};

// Turns one row into a run: markers in the arguments and the input name are replaced first, then
// the tool runs, and expectToolResult judges what comes back.
TEST_P(ToolOfflineTest, Runs)
{
    const ToolCase& c = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        arguments.push_back(expanded(argument));
    }
    // Held in a named string because runCommand gets a pointer into it, which must stay valid for
    // the whole call. The null test is repeated below since an empty string is not the same as no
    // input file.
    const std::string input = c.input ? expanded(c.input) : std::string();
    expectToolResult(c, runCommand(kTool, arguments, c.input ? input.c_str() : nullptr));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolOfflineTest, ::testing::ValuesIn(kOfflineCases),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                             // Names the tests after their rows, as in
                             // Cases/ToolOfflineTest.Runs/decode_plain, in place of GoogleTest's
                             // running numbers.
                             return std::string(info.param.name);
                         });

// A time-out is 1 to 86400000 ms; anything else is refused in one plain line (a time-out
// of 10^13 ms once overflowed and ended the wait at once).
TEST(ToolTimeoutOptionTest, RefusesWhatIsNotOneToTheLargest)
{
    // 0 and 86400001 stand just outside the range, 24 * 60 * 60 * 1000 being 86400000. The longest
    // number does not fit in 64 bits. The others are forms that a lenient number parser might
    // take, in whole or in part: a sign, a fraction, an exponent, a leading blank, or a prefix for
    // another base.
    for (const char* value : {"0", "-5", "-1", "abc", "soon", "1.5", "+300", "86400001", "10000000000000",
                              "99999999999999999999999", "", "0x10", "0X1f", "0b1", "0o7", "1e3", " 10"}) {
        for (const char* command : {"post", "call"}) {
            const CommandResult result =
                runCommand(kTool, {command, "http://127.0.0.1:1/", "--timeout-ms", value});
            // Status 2 shows that the value was refused as a bad command line. Had it been
            // accepted, the run would have gone on to the request.
            EXPECT_EQ(result.exitStatus, 2) << value;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err,
                      std::string("vavezova: --timeout-ms: a time-out is a whole number of milliseconds "
                                  "from 1 to 86400000 (24 hours), not '")
                          + value + "' (see vavezova --help)\n");
        }
    }
}

// Every kind of object, empty containers and escapes included, as JSON with its members
// in the documented order.
TEST(ToolJsonTest, EveryKindInOrder)
{
    const std::string folder = makeTemporaryFolder("vavezova-json-");
    const std::string file = folder + "/payload.xml";
    // The payload is out of order on purpose: the map names z before a, and the table gives row 1
    // before row 0. Rows and columns count from 0, so the highest numbers, row 1 and column 3,
    // make a table of 2 by 4 although only two cells are filled.
    std::ofstream(file, std::ios::binary)
        << "<list><string>a\"b\\c&#9;\xc3\xa9</string><list/><map/>"
           "<map><name>z</name><value><string>1</string></value><name>a</name><value/></map>"
           "<tree name=\"root\"><tree name=\"leaf\"/><object><string>o</string></object></tree>"
           "<table headerRows=\"1\" headerCols=\"2\"><row number=\"1\"><column number=\"3\">c</column>"
           "</row><row number=\"0\"><column number=\"0\">h</column></row></table><unknown/></list>";
    // The folder is removed before anything is checked, because a failing ASSERT leaves the
    // function at once and would skip a later removal.
    const CommandResult result = runCommand(kTool, {"decode", "--payload", "--json", file});
    std::filesystem::remove_all(folder);

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // ordered_json keeps members in the order they were written and compares them in that order,
    // which plain json, with its sorted keys, could not do. The expected text has the map's
    // entries as a, z and the cells by row, an empty value as an empty string, and null both for a
    // tree without an object and for the unknown element.
    EXPECT_EQ(nlohmann::ordered_json::parse(result.out), nlohmann::ordered_json::parse(R"({
        "kind": "list",
        "items": [
            {"kind": "string", "text": "a\"b\\c\t\u00e9"},
            {"kind": "list", "items": []},
            {"kind": "map", "entries": {}},
            {"kind": "map", "entries": {"a": {"kind": "string", "text": ""}, "z": {"kind": "string", "text": "1"}}},
            {"kind": "tree", "name": "root", "object": {"kind": "string", "text": "o"},
             "children": [{"kind": "tree", "name": "leaf", "object": null, "children": []}]},
            {"kind": "table", "rows": 2, "cols": 4, "headerRows": 1, "headerCols": 2,
             "cells": [{"row": 0, "col": 0, "text": "h"}, {"row": 1, "col": 3, "text": "c"}]},
            null
        ]})"));
    // Indented by two blanks, one member or item a line.
    const std::string start =
        "{\n  \"kind\": \"list\",\n  \"items\": [\n    {\n      \"kind\": \"string\",\n";
    // Checked on the raw text, since parsing drops blanks and line ends and would accept any
    // layout.
    EXPECT_EQ(result.out.substr(0, start.size()), start);
}

// The JSON of the examples, and of a payload nested 14 lists deep, is the text that the
// writer has always given (the files hold its output from before indentation stopped
// growing past a fixed depth).
TEST(ToolJsonTest, OrdinaryTreesAsTheyWere)
{
    // Each row gives the arguments after decode --json and the file with the expected text. The
    // nested payload comes from the fixtures folder, so its path is joined here and passes through
    // expanded() unchanged.
    const struct {
        std::vector<std::string> arguments;
        const char* json;
    } cases[] = {
        {{"EXAMPLES/responses/init-session.xml"}, "init-session.json"},
        {{"EXAMPLES/responses/library-catalog.xml"}, "library-catalog.json"},
        {{"--compressed", "EXAMPLES/responses/price-table.compressed.xml"}, "price-table.json"},
        {{"--payload", kJsonFixtures + "/nested-payload.xml"}, "nested-payload.json"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"decode", "--json"};
        // Only EXAMPLES/ may be used in these rows: the folder behind TEMPORARY/ belongs to
        // ToolOfflineTest and need not exist while this test runs.
        for (const std::string& argument : c.arguments) arguments.push_back(expanded(argument));
        const CommandResult result = runCommand(kTool, arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        // Compares the whole text byte for byte, so a change in blanks, member order or the final
        // line end shows up even where the JSON would parse to the same value.
        EXPECT_EQ(result.out, fileText(kJsonFixtures + "/" + c.json)) << c.json;
    }
}

// A response the library decodes to null, and the one line that says why.
struct UndecodedCase {
    const char* name;
    // A string with its own storage, not a pointer, because withNested builds some of the
    // responses at run time.
    std::string response;
    // Written without the final newline, which the test adds.
    const char* err;             // the tool's line, the last of standard error
    // Left out of most rows and then null, which means decode gets the file alone.
    const char* flag = nullptr;  // a flag to decode with
};

void PrintTo(const UndecodedCase& c, std::ostream* out) { *out << c.name; }

// Joins neighbouring string literals, so body has to be a literal or a macro that gives one; a
// variable won't compile.
#define ENVELOPE(body)                                                                                       \
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "                                             \
  "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">" body "</soapenv:Envelope>"
// Puts the carrying element inside three open elements: Envelope, Body and getPlainResponse. The
// depth counts in kUndecodedCases depend on that number.
#define RESPONSE(carrier)                                                                                    \
  ENVELOPE("<soapenv:Body><ns1:getPlainResponse xmlns:ns1=\"urn:PayloadService\">" carrier                   \
           "</ns1:getPlainResponse></soapenv:Body>")

// text with NESTED replaced by count elements, each inside the one before.
std::string withNested(std::string text, size_t count)
{
    // Opens all the elements before closing any, so a count of 2 gives <a><a></a></a>. The text
    // must contain NESTED: without it find returns npos and replace throws. The 6 is the length of
    // that word.
    std::string nested;
    for (size_t i = 0; i < count; ++i) nested += "<a>";
    for (size_t i = 0; i < count; ++i) nested += "</a>";
    return text.replace(text.find("NESTED"), 6, nested);
}

// The two cases past the bound share this line, as the answer must not depend on where in the
// response the nesting stands.
const char* const kPastTheBound =
    "vavezova: the response has more than 4096 elements open at once, the most that the library reads";

const UndecodedCase kUndecodedCases[] = {
    // Past the bound of 4,096 open elements the library reads no further, and the line says
    // so rather than what the reading found missing; at the bound the reading goes on.
    {"body_past_the_bound", withNested(ENVELOPE("<soapenv:Body>NESTED</soapenv:Body>"), 4095), kPastTheBound},
    {"carrier_past_the_bound", withNested(RESPONSE("<getPlainReturn>NESTED</getPlainReturn>"), 4093),
     kPastTheBound},
    {"body_at_the_bound", withNested(ENVELOPE("<soapenv:Body>NESTED</soapenv:Body>"), 4094),
     "vavezova: no response element in soapenv:Body (an element whose name contains ns1:get or "
     "ns1:initAPIResponse); its first element is a"},
    // Faults, under the prefixes SOAP stacks write, with their faultstring on one line.
    {"axis_fault",
     ENVELOPE("<soapenv:Body><soapenv:Fault><faultcode>soapenv:Server.userException</faultcode>"
              "<faultstring>No such operation 'getNothing'</faultstring></soapenv:Fault></soapenv:Body>"),
     "vavezova: the service answered with a SOAP fault: No such operation 'getNothing'"},
    {"gsoap_fault_in_soapenv_body",
     ENVELOPE("<soapenv:Body><SOAP-ENV:Fault xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
              "<faultcode>SOAP-ENV:Client</faultcode><faultstring>Method 'ns:getX' not implemented"
              "</faultstring></SOAP-ENV:Fault></soapenv:Body>"),
     "vavezova: the service answered with a SOAP fault: Method 'ns:getX' not implemented"},
    {"gsoap_fault_in_its_own_body",
     "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
     "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>out of <b>luck</b></faultstring>"
     "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
     "vavezova: the service answered with a SOAP fault: out of luck"},
    {"fault_string_over_lines",
     ENVELOPE("<soapenv:Body><soapenv:Fault><faultstring>first line\n\tsecond&#13;&#10;third"
              "</faultstring></soapenv:Fault></soapenv:Body>"),
     "vavezova: the service answered with a SOAP fault: first line\\n\\tsecond\\r\\nthird"},
    {"fault_without_string",
     ENVELOPE(
         "<soapenv:Body><soapenv:Fault><faultcode>soapenv:Server</faultcode></soapenv:Fault></soapenv:Body>"),
     "vavezova: the service answered with a SOAP fault"},
    {"fault_in_cdata",
     ENVELOPE("<soapenv:Body><soapenv:Fault><faultstring><![CDATA[a <b>]]> &amp; c</faultstring>"
              "</soapenv:Fault></soapenv:Body>"),
     "vavezova: the service answered with a SOAP fault: a <b> & c"},
    // Axis writes a character beyond U+FFFF as two surrogate references, which the library
    // joins, and so does the explanation.
    {"fault_with_surrogate_pair",
     ENVELOPE("<soapenv:Body><soapenv:Fault><faultstring>smile &#xD83D;&#56832;</faultstring>"
              "</soapenv:Fault></soapenv:Body>"),
     "vavezova: the service answered with a SOAP fault: smile \xf0\x9f\x98\x80"},
    {"plain_payload_with_surrogate_pair_as_compressed",
     RESPONSE("<getPlainReturn>&lt;string&gt;&#xD83D;&#xDE00;&lt;/string&gt;</getPlainReturn>"),
     "vavezova: the compressed payload in getPlainReturn is not a readable ZIP archive (result code 6); it "
     "decodes without --compressed",
     "--compressed"},
    {"fault_not_well_formed",
     ENVELOPE("<soapenv:Body><soapenv:Fault><faultstring>cut\noff</soapenv:Fault></soapenv:Body>"),
     "vavezova: not a SOAP response: not well-formed XML: expected end of tag 'faultstring' (line 2, column "
     "6)"},
    // Each step of the way to the payload that the library did not find.
    {"document_type", "<!DOCTYPE e [<!ENTITY x \"y\">]><e>&x;</e>",
     "vavezova: not a SOAP response: it has a document type declaration, which is not read"},
    // The version that the parser reads but the library's DOM-shaped reading refuses: it
    // once ended the tool with a segmentation fault.
    {"xml_version_not_supported", "<?xml version=\"1.0&\"?><a/>",
     "vavezova: not a SOAP response: the XML declaration names version \"1.0&\", which is not read (only 1.0 "
     "and 1.1 are)",
     "--json"},
    {"carrier_with_cdata_only", RESPONSE("<getPlainReturn><![CDATA[<string>x</string>]]></getPlainReturn>"),
     "vavezova: the carrying element getPlainReturn has no text"},
    {"other_body",
     "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
     "<ns1:getPlainResponse><getPlainReturn>&lt;string&gt;x&lt;/string&gt;</getPlainReturn>"
     "</ns1:getPlainResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>",
     "vavezova: no soapenv:Body element: the response's body is SOAP-ENV:Body, which is not read"},
    {"no_response_element", ENVELOPE("<soapenv:Body><ns2:listResponse/></soapenv:Body>"),
     "vavezova: no response element in soapenv:Body (an element whose name contains ns1:get or "
     "ns1:initAPIResponse); its first element is ns2:listResponse"},
    {"empty_body", ENVELOPE("<soapenv:Body/>"),
     "vavezova: no response element in soapenv:Body (an element whose name contains ns1:get or "
     "ns1:initAPIResponse)"},
    {"no_carrying_element", RESPONSE("<result>x</result>"),
     "vavezova: no carrying element in ns1:getPlainResponse (an element whose name contains get)"},
    {"carrier_without_text", RESPONSE("<getPlainReturn/>"),
     "vavezova: the carrying element getPlainReturn has no text"},
    {"carrier_by_reference",
     ENVELOPE("<soapenv:Body><ns1:getPlainResponse><getPlainReturn href=\"#id0\"/></ns1:getPlainResponse>"
              "<multiRef id=\"id0\">&lt;string&gt;x&lt;/string&gt;</multiRef></soapenv:Body>"),
     "vavezova: the carrying element getPlainReturn has no text: its value was sent by reference "
     "(href=\"#id0\"), which is not followed"},
    {"payload_decodes_to_nothing",
     RESPONSE("<getPlainReturn>&lt;number&gt;1&lt;/number&gt;</getPlainReturn>"),
     "vavezova: the payload in getPlainReturn decoded to nothing"},
};

// Holds no state: unlike ToolOfflineTest, each case writes its own response into a folder of its
// own.
class ToolUndecodedTest : public ::testing::TestWithParam<UndecodedCase> {};

TEST_P(ToolUndecodedTest, SaysWhyInOneLine)
{
    const UndecodedCase& c = GetParam();
    const std::string folder = makeTemporaryFolder("vavezova-undecoded-");
    const std::string file = folder + "/response.xml";
    std::ofstream(file, std::ios::binary) << c.response;
    std::vector<std::string> arguments = {"decode", file};
    // Goes between the command and the file, giving for example decode --compressed and then the
    // path.
    if (c.flag) arguments.insert(arguments.begin() + 1, c.flag);
    const CommandResult result = runCommand(kTool, arguments);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    // Lines the library writes itself come first; the tool's own line is the last.
    const size_t lastLine = result.err.rfind('\n', result.err.size() - 2);
    // The search starts at the last but one character to step over the final newline. With
    // "a\nb\n" it starts at index 2, finds the newline at 1, and the text from index 2 on is
    // "b\n". When there is just one line nothing is found and the whole text is compared.
    EXPECT_EQ(result.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1), std::string(c.err) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolUndecodedTest, ::testing::ValuesIn(kUndecodedCases),
                         [](const ::testing::TestParamInfo<UndecodedCase>& info) {
                             return std::string(info.param.name);
                         });

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set by the macros that GCC defines under these sanitizers; the branch below asks compilers that
// have __has_feature instead.
#  define VAVEZOVA_SANITIZED 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test sits in an #if of its own because a compiler without __has_feature could not
// parse it in the same condition as the check that it is defined.
#    define VAVEZOVA_SANITIZED 1
#  endif
#endif

// Running out of memory while the library parses ends in one line and status 1,
// not in std::terminate. The address space is capped by the shell's ulimit; a small
// payload under the same cap still decodes, so the cap leaves the tool room to run.
TEST(ToolOutOfMemoryTest, EndsWithOneLineAndStatus1)
{
#ifdef VAVEZOVA_SANITIZED
    // Leaves the test here, before any file is written, so there is nothing to clean up.
    GTEST_SKIP() << "sanitizers reserve more address space than the cap allows";
#endif
    const std::string folder = makeTemporaryFolder("vavezova-memory-");
    const std::string small = folder + "/small.xml", large = folder + "/large.xml";
    std::ofstream(small, std::ios::binary) << "<list><string>x</string></list>";
    {
        // The inner block closes this stream, and so writes out its last buffered bytes, before
        // the tool opens the file.
        std::ofstream out(large, std::ios::binary);
        // 28 MB of empty lists: each becomes a host object of its own, some 100 bytes.
        out << "<list>";
        // Each element takes 7 bytes in the file, hence 28 MB for 4,000,000. At some 100 bytes an
        // object they need about 400 MB, roughly twice the cap of 200000 KiB. Fewer elements could
        // fit under the cap and the test would no longer run out of memory.
        for (int i = 0; i < 4000000; ++i) out << "<list/>";
        out << "</list>";
    }
    const auto capped = [](const std::string& file) {
        // The shell takes the first word after the script as $0 and the rest as $@, so paths need
        // no quoting of their own. The && keeps the tool from running uncapped when ulimit fails,
        // and exec puts the tool in the shell's place, so that the status seen is the tool's own.
        return runCommand(
            "/bin/sh", {"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", kTool, "decode", "--payload", file});
    };
    const CommandResult fits = capped(small);
    const CommandResult tooLarge = capped(large);
    std::filesystem::remove_all(folder);

    // Comes first and ends the test on failure: if even the small payload does not fit, the cap is
    // too tight and the result of the large one proves nothing.
    ASSERT_EQ(fits.exitStatus, 0) << fits.err;
    EXPECT_EQ(tooLarge.exitStatus, 1) << tooLarge.err;
    EXPECT_EQ(tooLarge.out, "");
    // Takes the last line only, since other lines may come before it. If there is no earlier
    // newline, rfind gives npos, and adding 1 wraps it to 0, which selects the whole text.
    EXPECT_EQ(tooLarge.err.substr(tooLarge.err.rfind('\n', tooLarge.err.size() - 2) + 1),
              "vavezova: out of memory\n")
        << tooLarge.err;
}

// The JSON of a deep tree stays within a small multiple of its payload, and is written as
// it goes: 20,000 strings inside 253 nested lists, a payload of 0.4 MB, once gave 80 MB of
// JSON, indented ever deeper and held whole, which ran out of the capped address space.
TEST(ToolJsonTest, DeepTreeWithinASmallMultipleOfItsPayload)
{
#ifdef VAVEZOVA_SANITIZED
    GTEST_SKIP() << "sanitizers reserve more address space than the cap allows";
#endif
    const std::string folder = makeTemporaryFolder("vavezova-deep-");
    const std::string file = folder + "/deep.xml";
    std::string payload;
    // The payload comes to 363,289 bytes: 253 * 6 for the opening tags, 20,000 * 18 for the
    // strings and 253 * 7 for the closing tags. The strings all sit at the deepest level, where
    // indentation that grew with depth would cost the most.
    for (int i = 0; i < 253; ++i) payload += "<list>";
    for (int i = 0; i < 20000; ++i) payload += "<string>x</string>";
    for (int i = 0; i < 253; ++i) payload += "</list>";
    std::ofstream(file, std::ios::binary) << payload;
    // Uses the same cap as the out-of-memory test, so output held whole in memory would have to
    // fit under it as well.
    const CommandResult result = runCommand("/bin/sh", {"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", kTool,
                                                        "decode", "--payload", "--json", file});
    std::filesystem::remove_all(folder);

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // Allows about 7.3 MB, well below the 80 MB of endlessly growing indentation.
    EXPECT_LE(result.out.size(), 20 * payload.size());
    nlohmann::json tree = nlohmann::json::parse(result.out);
    // The parsed tree is already the outermost list, so 252 steps lead to the 253rd, which holds
    // the strings. Each step makes a separate copy of the inner list before the assignment
    // replaces the tree that contains it.
    for (int i = 1; i < 253; ++i) tree = nlohmann::json(tree["items"][0]);
    EXPECT_EQ(tree["items"].size(), 20000u);
    EXPECT_EQ(tree["items"][19999], nlohmann::json::parse(R"({"kind": "string", "text": "x"})"));
}

// GoogleTest makes a new object for each test, so each has its own folder and its file numbers
// start again at 1.
class ToolAxisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands before the folder is made, so a set-up that ends here leaves mFolder empty and
        // nothing on disk.
        REQUIRE_AXIS_SERVER();
        mFolder = makeTemporaryFolder("vavezova-tool-");
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a set-up that was cut short, and then there is no
        // folder to remove.
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder);
    }

    // A file holding request, for the tool to read.
    std::string requestFile(const std::string& request)
    {
        // The number keeps apart the requests of a test that sends more than one, such as
        // request1.xml and request2.xml where the plain and the compressed call are compared.
        const std::string path = mFolder + "/request" + std::to_string(++mFiles) + ".xml";
        std::ofstream(path, std::ios::binary) << request;
        return path;
    }

    CommandResult tool(std::vector<std::string> arguments) { return runCommand(kTool, arguments); }

    const std::string& url() { return axisServer().serviceUrl(); }

private:
    std::string mFolder;
    int mFiles = 0;
};

// Writes U+00E9 as a character reference, while kMapTree expects its UTF-8 bytes c3 a9. The tree
// therefore matches only if the reference was resolved on the way.
const char* const kMapPayload =
    "<map><name>k&#xE9;y</name><value><list><string>v</string></list></value></map>";
const char* const kMapTree = "map 1\n  \"k\xc3\xa9y\" = list 1\n    string \"v\"\n";

// Sends the same payload plain and compressed and expects the same tree, so the two ways through
// the service and the decoder are held to one result.
TEST_F(ToolAxisTest, CallPrintsTheTreeOfThePayloadSent)
{
    const CommandResult plain = tool({"call", url(), requestFile(plainRequest(kMapPayload))});
    EXPECT_EQ(plain.exitStatus, 0) << plain.err;
    EXPECT_EQ(plain.out, kMapTree);
    EXPECT_EQ(plain.err, "");

    const CommandResult compressed =
        tool({"call", url(), "--compressed", requestFile(compressedRequest(kMapPayload))});
    EXPECT_EQ(compressed.exitStatus, 0) << compressed.err;
    EXPECT_EQ(compressed.out, kMapTree);
}

TEST_F(ToolAxisTest, CallPrintsJson)
{
    // The option stands before the URL here and after it in the other tests, so both places must
    // work.
    const CommandResult result = tool({"call", "--json", url(), requestFile(plainRequest(kMapPayload))});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // Plain json is enough, because the order of members is covered by EveryKindInOrder. The key
    // is written as an escape in the expected text and compared as the decoded character.
    EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::parse(R"({
        "kind": "map",
        "entries": {"k\u00e9y": {"kind": "list", "items": [{"kind": "string", "text": "v"}]}}
    })"));
}

TEST_F(ToolAxisTest, PostPrintsTheBodyAsReceived)
{
    const CommandResult result = tool({"post", url(), requestFile(plainRequest("<string>x</string>"))});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // A search from the end limited to position 0 can only match at the very start, so this
    // demands that the output begins with the XML declaration.
    EXPECT_EQ(result.out.rfind("<?xml", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("<ns1:getPlainResponse"), std::string::npos) << result.out;
    // The payload is still escaped inside its element, which shows that post prints the response
    // without decoding it.
    EXPECT_NE(result.out.find("&lt;string&gt;x&lt;/string&gt;</getPlainReturn>"), std::string::npos);
}

TEST_F(ToolAxisTest, SoapFaultIsExplained)
{
    // The service has no such operation and answers with a fault. This gives the live counterpart
    // of the axis_fault case.
    const CommandResult result = tool({"call", url(), requestFile(soapRequest("getNothing", {}))});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("vavezova: the service answered with a SOAP fault: ", 0), 0u) << result.err;
    // The words after the fixed start come from the service, so only the operation's name is
    // looked for in them.
    EXPECT_NE(result.err.find("getNothing"), std::string::npos) << result.err;
}

TEST_F(ToolAxisTest, TimeoutInterruptsTheCall)
{
    const auto started = std::chrono::steady_clock::now();
    const CommandResult result = tool(
        {"call", url(), "--timeout-ms", "300", requestFile(delayedRequest("<string>late</string>", 5000))});
    // The answer is held back for 5000 ms, so an end before 4500 ms can't come from waiting for
    // it. The wide gap above the 300 ms time-out leaves room for a slow machine to start the tool.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    // Compared only up to the opening bracket; what follows it is left open. The 300 in the text
    // must match the value given to --timeout-ms.
    EXPECT_EQ(result.err.rfind("vavezova: no response from " + url()
                                   + ": the time-out of 300 ms for the whole request fired (",
                               0),
              0u)
        << result.err;
}

}  // namespace
