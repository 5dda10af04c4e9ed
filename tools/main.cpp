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

// The longest --timeout-ms and --connect-timeout-ms, one day.
constexpr long kMaxTimeoutMs = 86400000;

struct Options {
    std::string url;
    std::string file = "-";
    bool compressed = false;
    bool payload = false;
    bool json = false;
    std::optional<long> timeoutMs;
    std::optional<long> connectTimeoutMs;
    std::optional<std::size_t> maxBytes;
    std::string caFile;
    std::string clientCertificate;
    std::string clientKey;
    std::string pin;
    bool keepConnections = false;
    int repeat = 1;
};

// --pin takes the base64 hash alone or libcurl's "sha256//" form.
std::string pinOf(const std::string& pin)
{
    return pin.empty() || pin.compare(0, 8, "sha256//") == 0 ? pin : "sha256//" + pin;
}

QVRequestLimits limitsOf(const Options& options)
{
    QVRequestLimits limits;
    limits.connectTimeoutMs = options.connectTimeoutMs.value_or(0);
    limits.timeoutMs = options.timeoutMs.value_or(0);
    limits.maxBytes = options.maxBytes.value_or(0);
    return limits;
}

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
    const auto decode = [&](bool compressed) {
        return std::unique_ptr<QKObject>(options.payload
                                             ? decoder.deserializeData(text.c_str(), compressed)
                                             : decoder.deserializeSoapData(text.c_str(), compressed));
    };
    const std::unique_ptr<QKObject> object = decode(options.compressed);
    if (!object) {
        Explanation why = options.payload ? Explanation{"no object could be decoded from the payload", true}
                                          : explainUndecodedResponse(text);
        if (why.payloadUndecoded && decode(!options.compressed)) {
            why.line +=
                options.compressed ? "; it decodes without --compressed" : "; it decodes with --compressed";
        }
        return fail(NothingDecoded, why.line);
    }
    out = options.json ? QVObjectJson::write(object.get()) + '\n' : renderObjectText(object.get());
    // The library builds what it could read of text that breaks off (a response cut short,
    // a file truncated): the tree is shown, but it is not the whole.
    if (!options.compressed || !options.payload) {
        if (const std::optional<std::string> where = whereNotWellFormed(text))
            return fail(NothingDecoded,
                        "the tree above is incomplete: the text is not well-formed XML: " + *where);
    }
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

// Posts the input to options.url; on an answer leaves its body in body and its HTTP
// status in status.
int postInput(const Options& options, std::string& body, long& status)
{
    std::string request;
    if (!readRequestedInput(options, request)) {
        return UsageError;
    }
    ExchangeSetup setup;
    setup.limits = limitsOf(options);
    const std::string pin = pinOf(options.pin);
    setup.connection.keepConnections = options.keepConnections;
    setup.connection.caFile = options.caFile.c_str();
    setup.connection.clientCertificate = options.clientCertificate.c_str();
    setup.connection.clientKey = options.clientKey.c_str();
    setup.connection.pinnedPublicKey = pin.c_str();
    setup.repeat = options.repeat;
    ExchangeResult result = exchange(options.url, request, setup);
    if (options.repeat > 1) {
        char line[160];
        std::snprintf(line, sizeof line, "vavezova: %d request%s in %.1f ms, %.3f ms each (connections %s)\n",
                      result.sent, result.sent == 1 ? "" : "s", result.seconds * 1000,
                      result.seconds * 1000 / result.sent, options.keepConnections ? "kept" : "fresh");
        std::fputs(line, stderr);
    }
    if (result.outcome.kind != QVRequestOutcome::Answered) {
        const bool timedOut = result.outcome.reason == QVRequestOutcome::TimedOut;
        return fail(NothingDecoded, (timedOut ? "no response from " : "nothing received from ") + options.url
                                        + ": " + failureLine(result, options.url));
    }
    status = result.outcome.httpStatus;
    body = std::move(result.body);
    return Success;
}

int runDecode(const Options& options, std::string& out)
{
    std::string text;
    if (!readRequestedInput(options, text)) {
        return UsageError;
    }
    return decodeAndPrint(text, options, out);
}

bool successful(long httpStatus) { return httpStatus >= 200 && httpStatus < 300; }

std::string statusText(long httpStatus) { return "HTTP status " + std::to_string(httpStatus); }

// The body is printed as it came; a status other than 2xx is said on standard error.
int runPost(const Options& options, std::string& out)
{
    long httpStatus = 0;
    const int status = postInput(options, out, httpStatus);
    if (status == Success && !successful(httpStatus))
        std::cerr << "vavezova: " << statusText(httpStatus) << '\n';
    return status;
}

int runCall(const Options& options, std::string& out)
{
    std::string body;
    long httpStatus = 0;
    const int status = postInput(options, body, httpStatus);
    if (status != Success) return status;
    // Decoding reads the text up to its first NUL: a body holding one would pass for its
    // first part.
    const std::size_t nul = body.find('\0');
    if (nul != std::string::npos) {
        return fail(NothingDecoded, "the response holds a NUL byte, which no XML holds, at byte "
                                        + std::to_string(nul) + " of " + std::to_string(body.size()) + " ("
                                        + statusText(httpStatus) + ")");
    }
    return decodeAndPrint(body, options, out);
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

// Whether text is a whole number from 1 to max, in decimal digits alone.
bool wholeNumberUpTo(const std::string& text, long long max)
{
    const size_t significant = text.find_first_not_of('0');
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
           && significant != std::string::npos && text.size() - significant <= 12
           && std::stoll(text.substr(significant)) <= max;
}

// "" for a whole number of milliseconds from 1 to kMaxTimeoutMs, else what is wrong.
std::string checkTimeout(const std::string& text)
{
    return wholeNumberUpTo(text, kMaxTimeoutMs)
               ? std::string()
               : "a time-out is a whole number of milliseconds from 1 to " + std::to_string(kMaxTimeoutMs)
                     + " (24 hours), not '" + text + "'";
}

// The largest --max-bytes, 2 GiB.
constexpr long kMaxBytes = 2147483647;

// "" for a whole number of bytes from 1 to kMaxBytes, else what is wrong.
std::string checkByteCount(const std::string& text)
{
    return wholeNumberUpTo(text, kMaxBytes) ? std::string()
                                            : "a size is a whole number of bytes from 1 to "
                                                  + std::to_string(kMaxBytes) + ", not '" + text + "'";
}

void addRequest(CLI::App& command, Options& options)
{
    command.add_option("URL", options.url, "the service address (http://host:port/path)")->required();
    command
        .add_option("--timeout-ms", options.timeoutMs,
                    "give up on the whole request after this many ms (1 to " + std::to_string(kMaxTimeoutMs)
                        + ")")
        ->check(CLI::Validator(checkTimeout, "MS"));
    command
        .add_option(
            "--connect-timeout-ms", options.connectTimeoutMs,
            "give up when the connection (the TLS handshake included) does not stand after this many ms "
            "(1 to "
                + std::to_string(kMaxTimeoutMs) + "; by default libcurl's own 300 s)")
        ->check(CLI::Validator(checkTimeout, "MS"));
    command
        .add_option("--max-bytes", options.maxBytes,
                    "give up on a response whose body passes this many bytes (1 to "
                        + std::to_string(kMaxBytes) + "; by default unlimited)")
        ->check(CLI::Validator(checkByteCount, "BYTES"));
    command.add_option("--cacert", options.caFile,
                       "trust the certificates of this PEM file instead of the system's");
    command.add_option(
        "--cert", options.clientCertificate,
        "show this client certificate (PEM; with Schannel a PKCS#12 file holding its key too)");
    command.add_option("--key", options.clientKey, "the client certificate's private key (PEM)");
    command.add_option(
        "--pin", options.pin,
        "the server's public key must have this SHA-256 (base64, as 'sha256//BASE64' or alone)");
    command.add_flag("--keep-connections", options.keepConnections,
                     "keep the connection, TLS session and name lookup from one request to the next");
    command
        .add_option("--repeat", options.repeat,
                    "send the same request N times, one after the other, "
                    "and print the time they took on standard error (1 to 100000)")
        ->check(CLI::Range(1, 100000));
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
        return post->parsed() ? runPost(options, out) : runCall(options, out);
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
