// vavezova: decodes SOAP responses into object trees and calls SOAP services, through the
// library's public API; the library's first host.

#include "ConnectionProbe.h"
#include "Exchange.h"
#include "Input.h"

#include <vavezova/QVObjectJson.h>
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <CLI/CLI.hpp>

#include <xercesc/util/OutOfMemoryException.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>

namespace {

// An exception that stops the work counts as nothing decoded or received. UsageError also
// stands for an input that cannot be read and an output that cannot be written.
enum ExitStatus { Success = 0, NothingDecoded = 1, UsageError = 2 };

// The longest --timeout-ms, one day.
constexpr long kMaxTimeoutMs = 86400000;

struct Options {
    std::string url;
    std::string file = "-";
    bool compressed = false;
    bool payload = false;
    bool json = false;
    std::optional<long> timeoutMs;
};

int fail(ExitStatus status, const std::string& message)
{
    std::cerr << "vavezova: " << message << '\n';
    return status;
}

// The library passes on running out of memory, as std::bad_alloc from its own allocations
// and as Xerces-C's OutOfMemoryException from the parser's; the line needs no memory.
int failOutOfMemory()
{
    std::fputs("vavezova: out of memory\n", stderr);
    return NothingDecoded;
}

// Decodes text (a SOAP response, or a bare payload) into out, as its tree. When the payload
// decodes to nothing but would have decoded with --compressed the other way, says so.
int decodeAndPrint(const std::string& text, const Options& options, std::string& out)
{
    QVSerDesSoapData decoder;
    QVDecodeResult why;
    const auto decode = [&](bool compressed) {
        return std::unique_ptr<QKObject>(options.payload
                                             ? decoder.deserializeData(text.c_str(), compressed, why)
                                             : decoder.deserializeSoapData(text.c_str(), compressed, why));
    };
    const std::unique_ptr<QKObject> object = decode(options.compressed);
    if (!object) {
        if (why.status == QVDecodeResult::OutOfMemory) return failOutOfMemory();
        std::string line = why.description;
        // A payload that is there but does not decode may have been sent the other way.
        const bool payloadThere = why.status == QVDecodeResult::PayloadUndecoded
                                  || why.status == QVDecodeResult::ArchiveFault
                                  || (options.payload && why.status != QVDecodeResult::Empty);
        if (payloadThere && decode(!options.compressed))
            line +=
                options.compressed ? "; it decodes without --compressed" : "; it decodes with --compressed";
        return fail(NothingDecoded, line);
    }
    out = options.json ? QVObjectJson::write(object.get()) + '\n' : renderObjectText(object.get());
    return Success;
}

// Reads the input named by options.file into text, or explains why it cannot.
bool readRequestedInput(const Options& options, std::string& text)
{
    std::string error;
    std::optional<std::string> input = readInput(options.file, error);
    if (!input) {
        fail(UsageError, error);
        return false;
    }
    text = std::move(*input);
    return true;
}

// Posts the input to options.url; on success leaves the response body in body.
int postInput(const Options& options, std::string& body)
{
    std::string request;
    if (!readRequestedInput(options, request)) {
        return UsageError;
    }
    ExchangeResult result = exchange(options.url, request, options.timeoutMs);
    switch (result.outcome) {
    case ExchangeResult::Received: body = std::move(result.body); return Success;
    case ExchangeResult::NothingReceived:
        return fail(NothingDecoded,
                    "nothing received from " + options.url + ": " + whyNothingReceived(options.url));
    case ExchangeResult::TimedOut: break;
    }
    return fail(NothingDecoded, "no response from " + options.url + ": gave up after "
                                    + std::to_string(*options.timeoutMs)
                                    + " ms; the transfer was interrupted");
}

int runDecode(const Options& options, std::string& out)
{
    std::string text;
    if (!readRequestedInput(options, text)) {
        return UsageError;
    }
    return decodeAndPrint(text, options, out);
}

int runCall(const Options& options, std::string& out)
{
    std::string body;
    const int status = postInput(options, body);
    return status == Success ? decodeAndPrint(body, options, out) : status;
}

void addInput(CLI::App& command, Options& options, const char* what)
{
    command.add_option("FILE", options.file, std::string(what) + " (\"-\" or none: standard input)");
}

void addDecoding(CLI::App& command, Options& options)
{
    command.add_flag("--compressed", options.compressed,
                     "the payload is the base64 text of a ZIP archive holding the XML");
    command.add_flag("--json", options.json, "print the tree as JSON instead of indented text");
}

// "" for a whole number of milliseconds from 1 to kMaxTimeoutMs, else what is wrong.
std::string checkTimeout(const std::string& text)
{
    const size_t significant = text.find_first_not_of('0');
    const bool inRange = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                         && significant != std::string::npos && text.size() - significant <= 8
                         && std::stol(text.substr(significant)) <= kMaxTimeoutMs;
    return inRange ? std::string()
                   : "a time-out is a whole number of milliseconds from 1 to " + std::to_string(kMaxTimeoutMs)
                         + " (24 hours), not '" + text + "'";
}

void addRequest(CLI::App& command, Options& options)
{
    command.add_option("URL", options.url, "the service address (http://host:port/path)")->required();
    command
        .add_option("--timeout-ms", options.timeoutMs,
                    "interrupt the request when no response has come after this many ms (1 to "
                        + std::to_string(kMaxTimeoutMs) + ")")
        ->check(CLI::Validator(checkTimeout, "MS"));
}

// Writes out to standard output and gives status; when the write fails (a full disk, say),
// says why and gives UsageError.
int writeOutput(const std::string& out, int status)
{
    errno = 0;
    if (std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0)
        return status;
    return fail(UsageError, std::string("cannot write the output: ") + std::strerror(errno));
}

// Runs the command that argv names, leaving what it prints in out.
int run(int argc, char** argv, std::string& out)
{
    CLI::App app("Decodes SOAP responses into object trees and calls SOAP services.", "vavezova");
    app.set_version_flag("--version", "vavezova " VAVEZOVA_VERSION);
    app.require_subcommand(1);
    Options options;

    CLI::App* decode = app.add_subcommand("decode", "decode a SOAP response and print its object tree");
    decode->add_flag("--payload", options.payload, "the input is a bare payload, not a SOAP response");
    addDecoding(*decode, options);
    addInput(*decode, options, "the SOAP response");

    CLI::App* post = app.add_subcommand("post", "send a request and print the response body");
    addRequest(*post, options);
    addInput(*post, options, "the request text");

    CLI::App* call = app.add_subcommand("call", "send a request and print the response's object tree");
    addRequest(*call, options);
    addDecoding(*call, options);
    addInput(*call, options, "the request text");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        std::ostringstream text;
        const int status = app.exit(help, text);
        out = text.str();
        return status;
    } catch (const CLI::ParseError& error) {
        return fail(UsageError, std::string(error.what()) + " (see vavezova --help)");
    }

    try {
        if (decode->parsed()) {
            return runDecode(options, out);
        }
        return post->parsed() ? postInput(options, out) : runCall(options, out);
    } catch (const std::bad_alloc&) {
        return failOutOfMemory();
    } catch (const xercesc::OutOfMemoryException&) {
        return failOutOfMemory();
    } catch (const std::exception& error) {
        return fail(NothingDecoded, std::string("stopped by an error: ") + error.what());
    } catch (...) {
        std::fputs("vavezova: stopped by an error of an unknown kind\n", stderr);
        return NothingDecoded;
    }
}

}  // namespace

// The output is written in one go once the work is done, so that a failed write is seen.
int main(int argc, char** argv)
{
    std::string out;
    const int status = run(argc, argv, out);
    return writeOutput(out, status);
}
