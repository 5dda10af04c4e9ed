#pragma once

#include <string>

class QKObject;

// This host's own rendering of an object tree, in the text form that the library's tests
// compare: one object per line, two blanks of indent per level; string "text" (\" \\ \n
// \r \t escaped, other control bytes as \xNN), list N, map N with "key" = entries by key,
// tree "name" N with object = <wrapped> and then the children, table R x C header R' x C'
// with (row,col) "text" cells by row and column, object for another class, null.
std::string hostText(const QKObject* object);
