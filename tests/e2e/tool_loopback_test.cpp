// The vavezova tool against servers of the test's own on 127.0.0.1: the in-process HTTP
// server, and the HTTPS echo server that runs beside the program
// (tests/support/https_echo_server.py), whose certificate is in no trust store.

#include "Command.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using test_support::LoopbackHttpServer;
using test_support::Reply;

const std::string kTool = VAVEZOVA_TOOL;
const std::string kExamples = VAVEZOVA_EXAMPLES_DIR;
const std::string kResponse = kExamples + "/responses/library-catalog.xml";

// The last line of a standard error that ends in a newline.
std::string lastLine(const std::string& err)
{
    const size_t start = err.rfind('\n', err.size() - 2);
    return err.substr(start == std::string::npos ? 0 : start + 1);
}

// "nothing received" gives the library's reason with libcurl's text; a probe of the URL adds
// where nothing listens.
TEST(ToolNothingReceivedTest, SaysWhatTheConnectionDid)
{
    const std::string refusedPort = std::to_string(test_support::closedLoopbackPort());
    LoopbackHttpServer hangsUp([](const test_support::RecordedRequest&) { return Reply(); });
    const char* untrusted = std::getenv("VAVEZOVA_TEST_HTTPS_URL");
    const char* noTls = std::getenv("VAVEZOVA_TEST_HTTPS_NO_TLS_URL");
    ASSERT_TRUE(untrusted && noTls) << "not run beside the HTTPS echo server";

    struct Case {
        std::string url;
        std::string reason;  // the whole reason, or its start when partial
        bool partial;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + refusedPort + "/soap",
         "the connection was refused: nothing listens on 127.0.0.1 port " + refusedPort, false},
        {hangsUp.url("/soap"), "the transfer failed (Empty reply from server)", false},
        {std::string(untrusted) + "/soap",
         "the server's TLS certificate was not accepted (SSL certificate problem: ", true},
        {std::string(noTls) + "/soap", "the TLS handshake failed (", true},
    };
    for (const Case& c : cases) {
        for (const char* command : {"post", "call"}) {
            const CommandResult result = runCommand(kTool, {command, c.url, kResponse});
            EXPECT_EQ(result.exitStatus, 1) << c.url;
            EXPECT_EQ(result.out, "");
            const std::string expected = "vavezova: nothing received from " + c.url + ": " + c.reason;
            if (c.partial) {
                EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
                EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
            } else {
                EXPECT_EQ(result.err, expected + "\n");
            }
        }
    }
}

// The time-out is read in decimal, whatever zeros lead it: 010 once waited 8 ms (octal)
// and 09 was refused.
TEST(ToolTimeoutTest, IsReadInDecimal)
{
    LoopbackHttpServer silent([](const test_support::RecordedRequest&) { return Reply::silent(); });
    const struct {
        const char* value;
        const char* milliseconds;
    } cases[] = {{"300", "300"}, {"010", "10"}, {"09", "9"}, {"0000000000000000000300", "300"}};
    for (const auto& c : cases) {
        const CommandResult result =
            runCommand(kTool, {"call", silent.url("/soap"), "--timeout-ms", c.value, kResponse});
        EXPECT_EQ(result.exitStatus, 1) << c.value;
        EXPECT_EQ(result.out, "");
        const std::string expected = "vavezova: no response from " + silent.url("/soap")
                                     + ": the time-out of " + c.milliseconds
                                     + " ms for the whole request fired (";
        EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
    }
}

// The library's time-outs and size limit, and what the tool makes of an answer that is not
// a plain 200 with XML: each line as the library's outcome gives it.
TEST(ToolOutcomeTest, SaysHowTheRequestEnded)
{
    LoopbackHttpServer server([](const test_support::RecordedRequest& request) {
        const auto is = [&](const char* path) { return request.requestLine.find(path) != std::string::npos; };
        if (is(" /silent ")) return Reply::silent();
        if (is(" /fault ")) return Reply::status(500, "<fault/>");
        if (is(" /empty ")) return Reply::noBody();
        if (is(" /nul ")) return Reply::ok(std::string("<list>\0</list>", 14));
        if (is(" /large ")) return Reply::ok(std::string(5000, 'x'));
        Reply cut;
        cut.pieces.push_back({0, "HTTP/1.0 200 OK\r\nContent-Length: 900\r\n\r\n<string>"});
        return cut;
    });
    const std::string silentTls = "https" + server.url("/silent").substr(4);
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        std::string out;
        std::string errStart;  // of its only line
    } cases[] = {
        {{"call", server.url("/silent"), "--timeout-ms", "300"},
         1,
         "",
         "vavezova: no response from " + server.url("/silent")
             + ": the time-out of 300 ms for the whole request fired (Operation timed out after "},
        {{"call", silentTls, "--connect-timeout-ms", "200"},
         1,
         "",
         "vavezova: no response from " + silentTls + ": the connect time-out of 200 ms fired ("},
        {{"post", server.url("/large"), "--max-bytes", "4999"},
         1,
         "",
         "vavezova: nothing received from " + server.url("/large")
             + ": the response's body passed --max-bytes (HTTP status 200) ("},
        {{"post", server.url("/large"), "--max-bytes", "5000"}, 0, std::string(5000, 'x'), ""},
        {{"call", server.url("/cut")},
         1,
         "",
         "vavezova: nothing received from " + server.url("/cut")
             + ": the response was cut short (HTTP status 200) ("},
        {{"post", server.url("/fault")}, 0, "<fault/>", "vavezova: HTTP status 500"},
        {{"post", server.url("/empty")}, 0, "", ""},
        {{"post", server.url("/nul")}, 0, std::string("<list>\0</list>", 14), ""},
        {{"call", server.url("/nul")},
         1,
         "",
         "vavezova: the response holds a NUL byte, which no XML holds, at byte 6 of 14 (HTTP status 200)"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        c.args.push_back(kResponse);
        const CommandResult result = runCommand(kTool, c.args);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        EXPECT_TRUE(result.out == c.out) << result.out.size() << " bytes";
        if (c.errStart.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        }
    }
}

// A response whose XML declaration names a version that the library does not read once
// ended the tool with a segmentation fault.
TEST(ToolCallTest, ExplainsAnUnsupportedXmlVersion)
{
    LoopbackHttpServer server(
        [](const test_support::RecordedRequest&) { return Reply::ok("<?xml version=\"1.0&\"?><a/>"); });
    for (const char* flag : {"--json", "--compressed"}) {
        const CommandResult result = runCommand(kTool, {"call", flag, server.url("/soap"), kResponse});
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lastLine(result.err), "vavezova: not a SOAP response: the XML declaration names version "
                                        "\"1.0&\", which is not read (only 1.0 and 1.1 are)\n");
    }
}

// call has no --payload: a bare payload as the response gets no hint to use it.
TEST(ToolCallTest, BarePayloadResponseGetsNoPayloadHint)
{
    LoopbackHttpServer echo;
    const CommandResult result =
        runCommand(kTool, {"call", echo.url("/soap"), kExamples + "/payloads/price-table.xml"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vavezova: not a SOAP response: no soapenv:Body element\n");
}

// Output that cannot be written (a full disk) is reported in one line with status 2, for
// every command; the same commands succeed when the output has room.
TEST(ToolOutputTest, FailedWriteIsReported)
{
    LoopbackHttpServer echo;  // answers each request with its own body: here a SOAP response
    // A tree whose JSON (some 3 MB) meets the full disk while it is being written.
    const std::string folder = makeTemporaryFolder("vavezova-output-");
    const std::string large = folder + "/large.xml";
    {
        std::ofstream out(large, std::ios::binary);
        out << "<list>";
        for (int i = 0; i < 50000; ++i) out << "<string>x</string>";
        out << "</list>";
    }
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},
        {"--version"},
        {"decode", "--help"},
        {"decode", kResponse},
        {"decode", "--json", kResponse},
        {"decode", "--payload", kExamples + "/payloads/price-table.xml"},
        {"post", echo.url("/soap"), kResponse},
        {"call", echo.url("/soap"), kResponse},
        {"call", "--json", echo.url("/soap"), kResponse},
        {"decode", "--json", "--payload", large},
    };
    for (const std::vector<std::string>& command : commands) {
        std::vector<std::string> toFull = {"-c", "exec \"$0\" \"$@\" >/dev/full", kTool};
        toFull.insert(toFull.end(), command.begin(), command.end());
        const CommandResult full = runCommand("/bin/sh", toFull);
        EXPECT_EQ(full.exitStatus, 2) << command[0];
        EXPECT_EQ(full.err, "vavezova: cannot write the output: No space left on device\n") << command[0];

        const CommandResult room = runCommand(kTool, command);
        EXPECT_EQ(room.exitStatus, 0) << command[0] << room.err;
        EXPECT_NE(room.out, "") << command[0];
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

// The TLS options against the HTTPS echo servers: the run's CA trusted, the client
// certificate a server demands, a pin that matches and one that does not.
TEST(ToolTlsTest, TheOptionsAreTheManagersSettings)
{
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    ASSERT_NE(env("VAVEZOVA_TEST_HTTPS_URL"), "") << "not run beside the HTTPS echo server";
    const std::string url = env("VAVEZOVA_TEST_HTTPS_URL") + "/soap";
    const std::string mtls = env("VAVEZOVA_TEST_HTTPS_MTLS_URL") + "/soap";
    const std::string ca = env("VAVEZOVA_TEST_HTTPS_CA_FILE");
    const std::string pin = env("VAVEZOVA_TEST_HTTPS_PIN");
    struct Case {
        std::vector<std::string> arguments;
        bool answered;
        std::string errStart;  // "" when answered
    };
    const Case cases[] = {
        {{"--cacert", ca, url}, true, ""},
        {{"--cacert", ca, mtls}, false, "vavezova: nothing received from " + mtls + ": "},
        {{"--cacert", ca, "--cert", env("VAVEZOVA_TEST_HTTPS_CLIENT_CERT"), "--key",
          env("VAVEZOVA_TEST_HTTPS_CLIENT_KEY"), mtls},
         true,
         ""},
        {{"--cacert", ca, "--pin", pin.substr(8), url}, true, ""},
        {{"--cacert", ca, "--pin", env("VAVEZOVA_TEST_HTTPS_OTHER_PIN"), url},
         false,
         "vavezova: nothing received from " + url + ": the server's TLS certificate was not accepted ("},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"post"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(kResponse);
        const CommandResult result = runCommand(kTool, arguments);
        SCOPED_TRACE(arguments.at(arguments.size() - 2) + " " + result.err);
        EXPECT_EQ(result.exitStatus, c.answered ? 0 : 1);
        EXPECT_EQ(result.out.empty(), !c.answered);
        EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u);
    }
}

// --repeat sends the request in turn and says how long the requests took; with
// --keep-connections all of them take one connection.
TEST(ToolRepeatTest, RepeatedRequestsAreTimedAndKeepTheirConnection)
{
    for (const bool keep : {false, true}) {
        LoopbackHttpServer server;
        server.keepConnections();
        std::vector<std::string> arguments = {"post", "--repeat", "12", server.url("/soap"), kResponse};
        if (keep) arguments.insert(arguments.begin() + 1, "--keep-connections");
        const CommandResult result = runCommand(kTool, arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err.rfind("vavezova: 12 requests in ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(keep ? "(connections kept)" : "(connections fresh)"), std::string::npos);
        EXPECT_EQ(server.requests().size(), 12u);
        EXPECT_EQ(server.connections(), keep ? 1 : 12);
    }
}
