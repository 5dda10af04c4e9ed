/*
 * Turns one decoding call into a value that can be compared and printed. decodeOn picks the
 * implementation and entry point, decodeOutcome runs it under the capture and renders what came
 * back, and two such outcomes are equal when null flag, tree text and diagnostics all match.
 */
#include "testkit/DecodeOutcome.h"

#include "soap/dom/DomReference.h"
#include "testkit/StderrCapture.h"

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>
#include <vavezova/QVSerDesSoapData.h>

#include <memory>

QKObject* decodeOn(DecodePath path, DecodeRoute route, const char* text, bool compressed)
{
    if (path == DecodePath::DomReference) {
        return route == DecodeRoute::Envelope ? domReference::deserializeSoapData(text, compressed)
                                              : domReference::deserializeData(text, compressed);
    }
    QVSerDesSoapData serdes;
    return route == DecodeRoute::Envelope ? serdes.deserializeSoapData(text, compressed)
                                          : serdes.deserializeData(text, compressed);
}

bool operator==(const DecodeOutcome& a, const DecodeOutcome& b)
{
    return a.null == b.null && a.tree == b.tree && a.diagnostics == b.diagnostics;
}

DecodeOutcome decodeOutcome(DecodePath path, DecodeRoute route, const char* text, bool compressed)
{
    std::unique_ptr<QKObject> object;
    DecodeOutcome outcome;
    // The object is owned as soon as the call returns, so it is deleted even if reading the
    // capture throws. Rendering waits until the capture has ended, which keeps the diagnostics to
    // what the decoding call wrote.
    outcome.diagnostics = captureStderr([&] { object.reset(decodeOn(path, route, text, compressed)); });
    outcome.null = !object;
    outcome.tree = renderObjectText(object.get());
    return outcome;
}

std::string describe(const DecodeOutcome& outcome)
{
    return std::string(outcome.null ? "null result" : "result") + ":\n" + outcome.tree + "standard error ("
           + std::to_string(outcome.diagnostics.size()) + " bytes):\n" + outcome.diagnostics;
}
