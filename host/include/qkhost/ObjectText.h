#pragma once

#include <string>

class QKObject;

// Renders an object tree as stable, indented text, one object per line, two blanks of
// indent per level:
//   null                         a null pointer
//   string "text"                a QKString (quoted; \" \\ \n \r \t and \xNN escapes for
//                                the other control bytes; bytes above 127 as they are)
//   list N                       a QKList of N entries, each on the lines below
//   map N                        a QKHashTableStr; entries below as "key" = <object>, by key
//   tree "name" N                a QKTreeNode with N child nodes; below: object = <object>
//                                for a QKTreeNodeWrap's wrapped object, then the child nodes
//   table R x C header R' x C'   a QKTableEx; below: (row,col) "text" for each stored cell
//   object                       any other class
// Each line ends with a line feed. Reads the tree only; safe wherever reading it is.
std::string renderObjectText(const QKObject* object);
