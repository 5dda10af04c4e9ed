// The element-kind dispatch and the string, list and map deserializers.
#include <vavezova/QVSerDesSoapData.h>

#include "soap/DeserializeLimits.h"
#include "soap/DomText.h"
#include "soap/HandOver.h"

#include <qkhost/DorvexUtil.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNode.h>
#include <qkhost/QVTableEx.h>

#include <xercesc/dom/DOMNode.hpp>

#include <memory>

using namespace xercesc;

char* QVSerDesSoapData::getNodeTextValue(void* node)
{
    const XMLCh* text = firstTextValue(static_cast<DOMNode*>(node));
    return text ? XMLString::transcode(text) : nullptr;
}

QKObject* QVSerDesSoapData::deserializeObject(void* node, int depth)
{
    if (depth > kMaxPayloadDepth) return nullptr;
    const DOMNode* element = static_cast<DOMNode*>(node);
    if (isElementNamed(element, u"list")) return deserializeList(node, depth);
    if (isElementNamed(element, u"map")) return deserializeMap(node, depth);
    if (isElementNamed(element, u"table")) return deserializeTable(node, depth);
    if (isElementNamed(element, u"tree")) return deserializeTree(node, depth);
    if (isElementNamed(element, u"string")) return deserializeString(node);
    return nullptr;
}

QKList* QVSerDesSoapData::deserializeList(void* node, int depth)
{
    auto list = std::make_unique<QKListOb>(true, false, false);
    for (DOMNode* child = firstElementChild(static_cast<DOMNode*>(node)); child; child = nextElementSibling(child))
        handOver(deserializeObject(child, depth + 1), [&](QKObject* item) { list->add(item); });
    return list.release();
}

QKString* QVSerDesSoapData::deserializeString(void* node)
{
    TranscodedText text(getNodeTextValue(node));
    return new QKString(text.orEmpty());
}

namespace {

// A "ZRM_QV_LibList" entry that is a non-empty list: its library names are replaced by
// their file-system names, and the map's entries under those names move to them. The
// old list is taken out of the map first, so that no entry moved onto its key can delete
// it while it is walked. Entries that are not strings are left out.
void mapLibraryList(QKHashTableStr& map)
{
    QKString listKey(kLibListMark);
    QKObject* found = nullptr;
    map.getKey(&listKey, found);
    const auto* probe = dynamic_cast<QKList*>(found);
    if (!probe || probe->getSize() <= 0) return;
    std::unique_ptr<QKObject> oldList(map.unlink(&listKey));
    const auto& names = static_cast<const QKList&>(*oldList);

    auto mapped = std::make_unique<QKListOb>(true, false, false);
    for (int i = 0; i < names.getSize(); ++i) {
        auto* name = dynamic_cast<QKString*>(names.get(i));
        if (!name) continue;
        auto fileName = std::make_unique<QKString>();
        DorvexUtil::libNameToFilesys(name->getChar(), fileName.get(), nullptr);
        QKString* const newKey = fileName.get();  // the mapped list owns it from here
        handOver(fileName.release(), [&](QKObject* item) { mapped->add(item); });
        QKObject* entry = nullptr;
        map.getKey(name, entry);
        if (entry) handOver(map.unlink(name), [&](QKObject* moved) { map.insertKey(newKey, moved); });
    }
    handOver(mapped.release(), [&](QKObject* list) { map.insertKey(&listKey, list); });
}

} // namespace

QKHashTableStr* QVSerDesSoapData::deserializeMap(void* node, int depth)
{
    auto map = std::make_unique<QKHashTableStr>(true, true, false, 10);
    std::unique_ptr<QKString> key;
    for (DOMNode* child = firstElementChild(static_cast<DOMNode*>(node)); child; child = nextElementSibling(child)) {
        if (isElementNamed(child, u"name")) {
            TranscodedText text(getNodeTextValue(child));
            key = std::make_unique<QKString>(text.orEmpty());
        } else if (isElementNamed(child, u"value") && key) {
            // A value before any name has no key to go under and is not decoded.
            DOMNode* first = firstElementChild(child);
            std::unique_ptr<QKObject> object(first ? deserializeObject(first, depth + 2) : nullptr);
            if (!object) {
                TranscodedText text(getNodeTextValue(child));
                object = std::make_unique<QKString>(text.orEmpty());
            }
            auto* libName = dynamic_cast<QKString*>(object.get());
            if (libName && key->compare(kLibNameMark, false) == 0)
                DorvexUtil::libNameToFilesys(libName->getChar(), libName, nullptr);
            handOver(object.release(), [&](QKObject* value) { map->insertKey(key.get(), value); });
        }
    }
    mapLibraryList(*map);
    return map.release();
}
