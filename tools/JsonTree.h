#pragma once

#include <nlohmann/json.hpp>

class QKObject;

// The object tree as JSON (null for a null object), members in the order shown. Each
// object is a JSON object whose "kind" says what the rest holds:
//   {"kind": "string", "text": "..."}
//   {"kind": "list", "items": [<object>, ...]}
//   {"kind": "map", "entries": {"key": <object>, ...}}
//   {"kind": "tree", "name": "...", "object": <object>, "children": [<tree>, ...]}
//   {"kind": "table", "rows": R, "cols": C, "headerRows": HR, "headerCols": HC,
//    "cells": [{"row": r, "col": c, "text": "..."}, ...]}   (stored cells, by row, then column)
//   {"kind": "object"}                                     (a class of another kind)
nlohmann::ordered_json objectToJson(const QKObject* object);
