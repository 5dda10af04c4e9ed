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

namespace {

const std::string kTool = VAVEZOVA_TOOL;
const std::string kExamples = VAVEZOVA_EXAMPLES_DIR;

const char* const kCatalogTree =
    "map 4\n"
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

const char* const kPriceTableStart =
    "table 5 x 4 header 1 x 1\n"
    "  (0,0) \"Product\"\n";

struct ToolCase {
    const char* name;
    std::vector<std::string> arguments;  // "EXAMPLES/" is replaced by the examples folder
    const char* input;                   // standard input from this file, when not null
    int exitStatus;
    const char* outStart;  // the start of standard output
    const char* err;       // the whole of standard error
};

// Test names then show the case's name, not its bytes.
void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

std::string withExamples(std::string argument)
{
    const std::string marker = "EXAMPLES/";
    if (argument.compare(0, marker.size(), marker) == 0) {
        argument = kExamples + "/" + argument.substr(marker.size());
    }
    return argument;
}

const ToolCase kOfflineCases[] = {
    {"decode_plain", {"decode", "EXAMPLES/responses/library-catalog.xml"}, nullptr, 0, kCatalogTree, ""},
    {"decode_compressed", {"decode", "--compressed", "EXAMPLES/responses/price-table.compressed.xml"},
     nullptr, 0, kPriceTableStart, ""},
    {"decode_init_api", {"decode", "EXAMPLES/responses/init-session.xml"}, nullptr, 0,
     "map 5\n  \"ZRM_QV_LibList\" = list 2\n    string \"sales_model_2024\"\n", ""},
    {"decode_standard_input", {"decode", "-"}, "EXAMPLES/responses/library-catalog.xml", 0, kCatalogTree, ""},
    {"decode_payload", {"decode", "--payload", "EXAMPLES/payloads/library-catalog.xml"}, nullptr, 0,
     kCatalogTree, ""},
    {"decode_compressed_as_plain", {"decode", "EXAMPLES/responses/price-table.compressed.xml"}, nullptr, 1,
     "", "vavezova: no payload in the SOAP response could be decoded\n"},
    {"decode_not_soap", {"decode", "EXAMPLES/payloads/price-table.xml"}, nullptr, 1, "",
     "vavezova: not a SOAP response: no soapenv:Body element\n"},
    {"decode_missing_file", {"decode", "EXAMPLES/no-such-file.xml"}, nullptr, 2, "", nullptr},
    {"decode_folder", {"decode", "EXAMPLES/payloads"}, nullptr, 2, "", nullptr},
    {"decode_empty_input", {"decode"}, nullptr, 1, "", "vavezova: the response is empty\n"},
    {"no_command", {}, nullptr, 2, "", "vavezova: A subcommand is required (see vavezova --help)\n"},
    {"unknown_option", {"decode", "--zip"}, nullptr, 2, "", nullptr},
    {"post_without_url", {"post"}, nullptr, 2, "", nullptr},
    {"bad_timeout", {"call", "http://127.0.0.1:1/", "--timeout-ms", "soon"}, nullptr, 2, "", nullptr},
    {"version", {"--version"}, nullptr, 0, "vavezova 0.1.0\n", ""},
    {"help", {"--help"}, nullptr, 0, "Decodes SOAP responses into object trees", ""},
    {"nothing_received", {"call", "http://127.0.0.1:1/", "EXAMPLES/requests/getPlain-library-catalog.xml"},
     nullptr, 1, "", "vavezova: nothing received from http://127.0.0.1:1/\n"},
};

void expectToolResult(const ToolCase& c, const CommandResult& result)
{
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_EQ(result.out.substr(0, std::string(c.outStart).size()), c.outStart) << result.out;
    if (c.err) {
        EXPECT_EQ(result.err, c.err);
    } else {
        // One line, naming the tool.
        EXPECT_EQ(result.err.rfind("vavezova: ", 0), 0u) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

class ToolOfflineTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolOfflineTest, Runs)
{
    const ToolCase& c = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        arguments.push_back(withExamples(argument));
    }
    const std::string input = c.input ? withExamples(c.input) : std::string();
    expectToolResult(c, runCommand(kTool, arguments, c.input ? input.c_str() : nullptr));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolOfflineTest, ::testing::ValuesIn(kOfflineCases),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

class ToolAxisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_AXIS_SERVER();
        mFolder = makeTemporaryFolder("vavezova-tool-");
    }
    void TearDown() override
    {
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder);
    }

    // A file holding request, for the tool to read.
    std::string requestFile(const std::string& request)
    {
        const std::string path = mFolder + "/request" + std::to_string(++mFiles) + ".xml";
        std::ofstream(path, std::ios::binary) << request;
        return path;
    }

    CommandResult tool(std::vector<std::string> arguments)
    {
        return runCommand(kTool, arguments);
    }

    const std::string& url() { return axisServer().serviceUrl(); }

private:
    std::string mFolder;
    int mFiles = 0;
};

const char* const kMapPayload = "<map><name>k&#xE9;y</name><value><list><string>v</string></list></value></map>";
const char* const kMapTree = "map 1\n  \"k\xc3\xa9y\" = list 1\n    string \"v\"\n";

TEST_F(ToolAxisTest, CallPrintsTheTreeOfThePayloadSent)
{
    const CommandResult plain = tool({"call", url(), requestFile(plainRequest(kMapPayload))});
    EXPECT_EQ(plain.exitStatus, 0) << plain.err;
    EXPECT_EQ(plain.out, kMapTree);
    EXPECT_EQ(plain.err, "");

    const CommandResult compressed = tool({"call", url(), "--compressed", requestFile(compressedRequest(kMapPayload))});
    EXPECT_EQ(compressed.exitStatus, 0) << compressed.err;
    EXPECT_EQ(compressed.out, kMapTree);
}

TEST_F(ToolAxisTest, CallPrintsJson)
{
    const CommandResult result = tool({"call", "--json", url(), requestFile(plainRequest(kMapPayload))});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::parse(R"({
        "kind": "map",
        "entries": {"k\u00e9y": {"kind": "list", "items": [{"kind": "string", "text": "v"}]}}
    })"));
}

TEST_F(ToolAxisTest, PostPrintsTheBodyAsReceived)
{
    const CommandResult result = tool({"post", url(), requestFile(plainRequest("<string>x</string>"))});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.rfind("<?xml", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("<ns1:getPlainResponse"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("&lt;string&gt;x&lt;/string&gt;</getPlainReturn>"), std::string::npos);
}

TEST_F(ToolAxisTest, SoapFaultIsExplained)
{
    const CommandResult result = tool({"call", url(), requestFile(soapRequest("getNothing", {}))});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("vavezova: the service answered with a SOAP fault: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("getNothing"), std::string::npos) << result.err;
}

TEST_F(ToolAxisTest, TimeoutInterruptsTheCall)
{
    const auto started = std::chrono::steady_clock::now();
    const CommandResult result = tool({"call", url(), "--timeout-ms", "300",
                                       requestFile(delayedRequest("<string>late</string>", 5000))});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vavezova: no response from " + url() + " within 300 ms; the request was interrupted\n");
}

} // namespace
