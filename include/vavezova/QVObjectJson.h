#pragma once

#include <vavezova/export.h>

#include <string>

class QKObject;

// The JSON form of a decoded object tree, as `vavezova decode --json` prints it.
class VAVEZOVA_API QVObjectJson {
public:
    // The tree as JSON (null for a null object), indented by two blanks, members in the
    // order shown. Each object is a JSON object whose "kind" says what the rest holds:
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
};
