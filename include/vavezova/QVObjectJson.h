#pragma once

#include <vavezova/export.h>

#include <string>
#include <string_view>

class QKObject;

// The JSON form of a decoded object tree, as `vavezova decode --json` prints it.
class VAVEZOVA_API QVObjectJson {
public:
    // Takes the next piece of the text (valid during the call only); false stops the
    // writing.
    using Sink = bool (*)(void* context, std::string_view piece);

    // The tree as JSON (null for a null object), members in the order shown, one member or
    // item a line, indented by two blanks a level down to 32 levels (deeper lines are
    // indented as the 32nd, so that the text stays within a small multiple of the tree).
    // Each object is a JSON object whose "kind" says what the rest holds:
    //   {"kind": "string", "text": "..."}
    //   {"kind": "list", "items": [<object>, ...]}
    //   {"kind": "map", "entries": {"key": <object>, ...}}      (keys in byte order)
    //   {"kind": "tree", "name": "...", "object": <object>, "children": [<tree>, ...]}
    //   {"kind": "table", "rows": R, "cols": C, "headerRows": HR, "headerCols": HC,
    //    "cells": [{"row": r, "col": c, "text": "..."}, ...]}   (stored cells, by row, then column)
    //   {"kind": "object"}                                     (a class of another kind)
    // Texts that are not UTF-8 are written with U+FFFD in place of each maximal invalid
    // sequence. Written as the tree is walked, without a search: time and memory are linear
    // in the tree's size. Throws std::bad_alloc when memory runs out.
    static std::string write(const QKObject* object);

    // The same text, handed to sink in pieces of some 64 KB as it is written, with context;
    // the writer holds one piece at a time (longer only by a text of the tree that it
    // ends with). True when every piece was taken; false once sink returned false, after
    // which it is not called again. Throws std::bad_alloc when memory runs out.
    static bool write(const QKObject* object, Sink sink, void* context);
};
