// vavezova: decodes SOAP responses into object trees and calls SOAP services, through the
// library's public API; the library's first host.

#include "Exchange.h"
#include "Input.h"
#include "Output.h"

#include <vavezova/QVConnectionProbe.h>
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
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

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
    bool payloadFlag = false;  // the command has --payload
    std::optional<long> timeoutMs;
    std::optional<long> connectTimeoutMs;
    std::optional<std::size_t> maxBytes;
    std::string caFile;
    std::string clientCertificate;
    std::string clientKey;
    std::string pin;
    bool keepConnections = false;
    std::optional<int> repeat;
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

// How an input is read: as a bare payload or as a SOAP response, compressed or not.
struct Reading {
    bool payload;
    bool compressed;
};

std::unique_ptr<QKObject> decodeAs(const std::string& text, Reading reading)
{
    QVSerDesSoapData decoder;
    return std::unique_ptr<QKObject>(reading.payload
                                         ? decoder.deserializeData(text.c_str(), reading.compressed)
                                         : decoder.deserializeSoapData(text.c_str(), reading.compressed));
}

// The flags that change the asked reading into other, as a line names them: "with
// --payload", "without --compressed", "with --payload and --compressed", ...
std::string flagsFor(Reading other, Reading asked)
{
    std::string phrase;
    std::optional<bool> lastSet;
    for (const auto& [flag, set, wasSet] : {std::tuple{"--payload", other.payload, asked.payload},
                                            std::tuple{"--compressed", other.compressed, asked.compressed}}) {
        if (set == wasSet) continue;
        if (lastSet) phrase += " and ";
        if (lastSet != set) phrase += set ? "with " : "without ";
        phrase += flag;
        lastSet = set;
    }
    return phrase;
}

// When text, which decoded to nothing as asked, decodes read another way, the line's end
// that says so ("; it decodes with --payload"), else "". A payload that a response carried
// is read only the other way round (compressed or not); a bare payload, and a response
// refused before its payload, are read first as the other kind of input, where the command
// has --payload (a whole compressed response can decode as a compressed payload too).
std::string otherReadingThatDecodes(const std::string& text, Reading asked, bool payloadUndecoded,
                                    bool payloadFlag)
{
    std::vector<Reading> others;
    if (payloadFlag && (asked.payload || !payloadUndecoded)) {
        others.push_back({!asked.payload, asked.compressed});
        others.push_back({!asked.payload, !asked.compressed});
    }
    if (payloadUndecoded) others.push_back({asked.payload, !asked.compressed});
    for (const Reading other : others) {
        if (decodeAs(text, other)) return "; it decodes " + flagsFor(other, asked);
    }
    return "";
}

// Decodes text (a SOAP response, or a bare payload) and writes its tree to out. When it
// decodes to nothing but would have decoded read another way, says so.
int decodeAndPrint(const std::string& text, const Options& options, Output& out)
{
    const Reading asked{options.payload, options.compressed};
    QVSerDesSoapData decoder;
    QVDecodeResult why;
    const std::unique_ptr<QKObject> object(
        asked.payload ? decoder.deserializeData(text.c_str(), asked.compressed, why)
                      : decoder.deserializeSoapData(text.c_str(), asked.compressed, why));
    if (!object) {
        if (why.status == QVDecodeResult::OutOfMemory) return failOutOfMemory();
        // A payload that is there but does not decode may have been sent the other way.
        const bool payloadUndecoded = asked.payload ? why.status != QVDecodeResult::Empty
                                                    : why.status == QVDecodeResult::PayloadUndecoded
                                                          || why.status == QVDecodeResult::ArchiveFault;
        return fail(NothingDecoded,
                    why.description
                        + otherReadingThatDecodes(text, asked, payloadUndecoded, options.payloadFlag));
    }
    if (!options.json) {
        out.write(renderObjectText(object.get()));
    } else if (QVObjectJson::write(object.get(), Output::writeTo, &out)) {
        out.write("\n", 1);
    }
    // The library builds what it could read of text that breaks off (a response cut short,
    // a file truncated): the tree is shown, but it is not the whole.
    if (why.status == QVDecodeResult::Incomplete)
        return fail(NothingDecoded, "the tree above is incomplete: " + why.description);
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
    setup.repeat = options.repeat.value_or(1);
    ExchangeResult result = exchange(options.url, request, setup);
    if (options.repeat.value_or(1) > 1) {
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

int runDecode(const Options& options, Output& out)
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
int runPost(const Options& options, Output& out)
{
    std::string body;
    long httpStatus = 0;
    const int status = postInput(options, body, httpStatus);
    out.write(body);
    if (status == Success && !successful(httpStatus))
        std::cerr << "vavezova: " << statusText(httpStatus) << '\n';
    return status;
}

int runCall(const Options& options, Output& out)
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

// The whole number that text gives, read as decimal digits only (leading zeros are not an
// octal mark, nor 0x a hexadecimal one), when it is from 1 to max; nothing otherwise.
std::optional<long long> decimalUpTo(const std::string& text, long long max)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const size_t significant = text.find_first_not_of('0');
    if (significant == std::string::npos || text.size() - significant > 12) return std::nullopt;
    const long long value = std::stoll(text.substr(significant));
    if (value > max) return std::nullopt;
    return value;
}

// The largest --max-bytes, 2 GiB.
constexpr long kMaxBytes = 2147483647;

// A numeric option taken as text and read by decimalUpTo: CLI11 would read a number with a
// leading 0 as octal. unit names the number in the refusal.
template <typename Number>
void addDecimalOption(CLI::App& command, const char* name, std::optional<Number>& value, long long max,
                      const std::string& unit, const std::string& help, const char* typeName)
{
    command
        .add_option_function<std::string>(
            name,
            [&value, max](const std::string& text) {
                if (const std::optional<long long> read = decimalUpTo(text, max))
                    value = static_cast<Number>(*read);
            },
            help)
        ->type_name(typeName)
        ->check(CLI::Validator(
            [max, unit](const std::string& text) {
                return decimalUpTo(text, max)
                           ? std::string()
                           : "a " + unit + " from 1 to " + std::to_string(max)
                                 + (max == kMaxTimeoutMs ? " (24 hours)" : "") + ", not '" + text + "'";
            },
            ""));
}

void addRequest(CLI::App& command, Options& options)
{
    command.add_option("URL", options.url, "the service address (http://host:port/path)")->required();
    addDecimalOption(
        command, "--timeout-ms", options.timeoutMs, kMaxTimeoutMs,
        "time-out is a whole number of milliseconds",
        "give up on the whole request after this many ms (1 to " + std::to_string(kMaxTimeoutMs) + ")", "MS");
    addDecimalOption(
        command, "--connect-timeout-ms", options.connectTimeoutMs, kMaxTimeoutMs,
        "time-out is a whole number of milliseconds",
        "give up when the connection (the TLS handshake included) does not stand after this many "
        "ms (1 to "
            + std::to_string(kMaxTimeoutMs) + "; by default libcurl's own 300 s)",
        "MS");
    addDecimalOption(command, "--max-bytes", options.maxBytes, kMaxBytes, "size is a whole number of bytes",
                     "give up on a response whose body passes this many bytes (1 to "
                         + std::to_string(kMaxBytes) + "; by default unlimited)",
                     "BYTES");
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
    addDecimalOption(command, "--repeat", options.repeat, 100000, "count of requests is a whole number",
                     "send the same request N times, one after the other, and print the time they took on "
                     "standard error (1 to 100000)",
                     "N");
}

// The one line for a command line that CLI11 refused. CLI11 checks for a missing command
// before it looks at the words it did not know, so a word given in place of the command is
// named here.
std::string usageError(const CLI::App& app, const CLI::ParseError& error)
{
    const std::vector<std::string> unknown = app.remaining();
    if (app.get_subcommands().empty() && !unknown.empty()) {
        std::string commands;
        const std::vector<const CLI::App*> all = app.get_subcommands([](const CLI::App*) { return true; });
        for (size_t i = 0; i < all.size(); ++i) {
            commands += (i == 0 ? "" : i + 1 == all.size() ? " and " : ", ") + all[i]->get_name();
        }
        const std::string& word = unknown.front();
        return (word[0] == '-' ? "unknown option '" + word + "' and no command"
                               : "unknown command '" + word + "'")
               + ": the commands are " + commands;
    }
    return error.what();
}

// Runs the command that argv names, writing what it prints to out.
int run(int argc, char** argv, Output& out)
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
        out.write(text.str());
        return status;
    } catch (const CLI::ParseError& error) {
        return fail(UsageError, usageError(app, error) + " (see vavezova --help)");
    }
    options.payloadFlag = decode->parsed();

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

// The output is written as the work goes; a failed write is reported once it is done.
int main(int argc, char** argv)
{
    Output out;
    const int status = run(argc, argv, out);
    const std::string notWritten = out.finish();
    return notWritten.empty() ? status : fail(UsageError, "cannot write the output: " + notWritten);
}
