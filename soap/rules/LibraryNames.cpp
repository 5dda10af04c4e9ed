#include "soap/rules/LibraryNames.h"

#include "soap/rules/HandOver.h"
#include "soap/rules/HostArgument.h"

#include <qkhost/DorvexUtil.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNode.h>
#include <qkhost/QVTableEx.h>

#include <cstring>
#include <memory>

std::string fileSystemName(const char* libraryName)
{
    QKString fileName;
    DorvexUtil::libNameToFilesys(libraryName, &fileName, nullptr);
    // Returned as a std::string, a copy that outlives the local fileName.
    return fileName.getChar();
}

void mapLibraryNameValue(const QKString& key, QKObject* value)
{
    auto* libraryName = dynamic_cast<QKString*>(value);
    if (libraryName && key.compare(hostArgument(kLibNameMark), false) == 0)
        DorvexUtil::libNameToFilesys(libraryName->getChar(), libraryName, nullptr);
}

void mapLibraryList(QKHashTableStr& map)
{
    QKString listKey(kLibListMark);
    QKObject* found = nullptr;
    map.getKey(&listKey, found);
    auto* names = dynamic_cast<QKList*>(found);
    if (!names) return;
    const int count = names->getSize();
    if (count <= 0) return;
    // The old list is taken out of the map first, so that no entry moved onto its key can
    // delete it while it is walked.
    map.unlink(&listKey);
    const std::unique_ptr<QKObject> oldList(found);

    auto mapped = std::make_unique<QKListOb>(true, false, false);
    // Walked by its count, since null is an entry too.
    names->initPosition(nullptr);
    for (int i = 0; i < count; ++i) {
        auto* name = dynamic_cast<QKString*>(names->getNext(nullptr));
        if (!name) continue;
        auto fileName = std::make_unique<QKString>();
        DorvexUtil::libNameToFilesys(name->getChar(), fileName.get(), nullptr);
        QKString* const newKey = fileName.get();  // the mapped list owns it from here
        handOver(fileName.release(), [&](QKObject* item) { mapped->add(item); });
        QKObject* entry = nullptr;
        map.getKey(name, entry);
        if (!entry) continue;
        map.unlink(name);
        handOver(entry, [&](QKObject* moved) { map.insertKey(newKey, moved); });
    }
    handOver(mapped.release(), [&](QKObject* list) { map.insertKey(&listKey, list); });
}

// The caller owns the returned string; until then the unique_ptr frees it if the conversion
// throws.
QKString* treeAttributeValue(const char* name, const char* value)
{
    auto text = std::make_unique<QKString>(value);
    if (std::strcmp(name, kLibNameMark) == 0) DorvexUtil::libNameToFilesys(value, text.get(), nullptr);
    return text.release();
}

void mapLibraryChildName(const QKString& parentName, QKTreeNode& child)
{
    if (parentName.compareNoCase(hostArgument("Library Model"), false) == 0
        || parentName.compareNoCase(hostArgument("Library"), false) == 0)
        child.setName(hostArgument(fileSystemName(child.getName()->getChar()).c_str()));
}

void TableLibraryMarks::storeTextCell(QVTableEx& table, int32_t row, int32_t col, const char* text)
{
    // A mark counts only in the header row or the first column.
    const bool marker = (row == 0 || col == 1) && std::strcmp(text, kLibNameMark) == 0;
    const auto r = static_cast<uint32_t>(row), c = static_cast<uint32_t>(col);
    if (row == 0 && marker) {
        mColumn = col;
    } else if (col == 1 && marker) {
        mRow = row;
    } else if (mColumn == col) {
        table.storeValueRowCol(r, c, hostArgument(fileSystemName(text).c_str()));
        return;
    } else if (mRow == row) {
        mRow = kNoMark;
        table.storeValueRowCol(r, c, hostArgument(fileSystemName(text).c_str()));
        return;
    }
    table.storeValueRowCol(r, c, hostArgument(text));
}
