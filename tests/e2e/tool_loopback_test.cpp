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

std::string portOf(const std::string& url) { return url.substr(url.rfind(':') + 1); }

// "nothing received" says which failure it most likely was, found out by connecting.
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
        {hangsUp.url("/soap"),
         "the server at 127.0.0.1 port " + std::to_string(hangsUp.port())
             + " accepts connections, but sent no complete response (it closed the connection, or the "
               "transfer "
               "broke off)",
         false},
        {std::string(untrusted) + "/soap",
         "the TLS handshake with 127.0.0.1 port " + portOf(untrusted) + " failed (SSL certificate problem: ",
         true},
        {std::string(noTls) + "/soap", "the TLS handshake with 127.0.0.1 port " + portOf(noTls) + " failed (",
         true},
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
TEST(ToolTimeoutTest, SaysItGaveUpAndInterrupted)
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
        EXPECT_EQ(result.err, "vavezova: no response from " + silent.url("/soap") + ": gave up after "
                                  + c.milliseconds + " ms; the transfer was interrupted\n");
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
