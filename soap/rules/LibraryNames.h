#pragma once

#include <cstdint>
#include <string>

class QKHashTableStr;
class QKObject;
class QKString;
class QKTreeNode;
class QVTableEx;

// The library-name rules: which texts mark library names, where the marks apply, and the
// mapping of a library name to its file-system name (DorvexUtil::libNameToFilesys). Both
// decoding paths apply them through these functions only.

// The texts that mark library names to be replaced by their file-system names.
constexpr const char* kLibNameMark = "ZRM_QV_LibName";
constexpr const char* kLibListMark = "ZRM_QV_LibList";

// The file-system name of the library named libraryName.
std::string fileSystemName(const char* libraryName);

// A map value entered under key: a string under "ZRM_QV_LibName" becomes the file-system
// name of the library it names. Other keys and other objects are left as they are.
void mapLibraryNameValue(const QKString& key, QKObject* value);

// A finished map's "ZRM_QV_LibList" entry that is a non-empty list: its library names are
// replaced by their file-system names, and the map's entries under those names move to
// them. Entries of that list that are not strings are left out.
void mapLibraryList(QKHashTableStr& map);

// The value of a tree attribute: a new string holding value, or, for the attribute
// "ZRM_QV_LibName", the file-system name of the library it names.
QKString* treeAttributeValue(const char* name, const char* value);

// A child node just added to a tree node named parentName: under a node named "Library"
// or "Library Model" (in any letter case) the child takes its file-system name.
void mapLibraryChildName(const QKString& parentName, QKTreeNode& child);

// The library-name marks of one table, as its text cells set them: a "ZRM_QV_LibName"
// cell in row 0 marks its column for every later cell, one in column 1 marks its row for
// the next cell of that row.
class TableLibraryMarks {
public:
    // Stores the text cell (row, col) into table, applying and moving the marks.
    void storeTextCell(QVTableEx& table, int32_t row, int32_t col, const char* text);

private:
    // "No mark" lies outside the 32-bit range, apart from every row or column number.
    static constexpr int64_t kNoMark = INT64_MIN;
    int64_t mColumn = kNoMark;
    int64_t mRow = kNoMark;
};
