// vavezova: decodes SOAP responses into object trees and calls SOAP services, through the
// library's public API; the library's first host.

#include "Diagnosis.h"
#include "Exchange.h"
#include "Input.h"

#include <vavezova/QVObjectJson.h>
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <CLI/CLI.hpp>

#include <xercesc/util/OutOfMemoryException.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {

// An exception that stops the work counts as nothing decoded or received.
enum ExitStatus { Success = 0, NothingDecoded = 1, UsageError = 2 };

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

void printObject(const QKObject* object, bool json)
{
    if (json) {
        std::cout << QVObjectJson::write(object) << '\n';
    } else {
        std::cout << renderObjectText(object);
    }
}

// Decodes text (a SOAP response, or a bare payload) and prints its tree.
int decodeAndPrint(const std::string& text, const Options& options)
{
    QVSerDesSoapData decoder;
    const std::unique_ptr<QKObject> object(
        options.payload ? decoder.deserializeData(text.c_str(), options.compressed)
                        : decoder.deserializeSoapData(text.c_str(), options.compressed));
    if (!object) {
        return fail(NothingDecoded, options.payload ? "no object could be decoded from the payload"
                                                    : explainUndecodedResponse(text));
    }
    printObject(object.get(), options.json);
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
    case ExchangeResult::NothingReceived: return fail(NothingDecoded, "nothing received from " + options.url);
    case ExchangeResult::TimedOut: break;
    }
    return fail(NothingDecoded, "no response from " + options.url + " within "
                                    + std::to_string(*options.timeoutMs)
                                    + " ms; the request was interrupted");
}

int runDecode(const Options& options)
{
    std::string text;
    if (!readRequestedInput(options, text)) {
        return UsageError;
    }
    return decodeAndPrint(text, options);
}

int runPost(const Options& options)
{
    std::string body;
    const int status = postInput(options, body);
    if (status == Success) {
        std::cout << body << std::flush;
    }
    return status;
}

int runCall(const Options& options)
{
    std::string body;
    const int status = postInput(options, body);
    return status == Success ? decodeAndPrint(body, options) : status;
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

void addRequest(CLI::App& command, Options& options)
{
    command.add_option("URL", options.url, "the service address (http://host:port/path)")->required();
    command
        .add_option("--timeout-ms", options.timeoutMs,
                    "interrupt the request when no response has come after this many ms")
        ->check(CLI::PositiveNumber);
}

}  // namespace

int main(int argc, char** argv)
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
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        return fail(UsageError, std::string(error.what()) + " (see vavezova --help)");
    }

    try {
        if (decode->parsed()) {
            return runDecode(options);
        }
        return post->parsed() ? runPost(options) : runCall(options);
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
