/*
 * Maps an object's runtime class to one visitor call. It doesn't descend by itself: the visitor
 * decides whether to call it again for the contents.
 */
#include <qkhost/ObjectVisitor.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKList.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTableEx.h>
#include <qkhost/QKTreeNodeWrap.h>

void visitObject(const QKObject* object, ObjectVisitor& visitor)
{
    if (!object) {
        visitor.visitNull();
    } else if (auto string = dynamic_cast<const QKString*>(object)) {
        visitor.visitString(*string);
    } else if (auto list = dynamic_cast<const QKList*>(object)) {
        visitor.visitList(*list);
    } else if (auto map = dynamic_cast<const QKHashTableStr*>(object)) {
        visitor.visitMap(*map);
    } else if (auto node = dynamic_cast<const QKTreeNode*>(object)) {
        // Wrappers derive from QKTreeNode, so they arrive in this branch too, and the second cast
        // tells them apart.
        const auto wrap = dynamic_cast<const QKTreeNodeWrap*>(node);
        visitor.visitTree(*node, wrap ? wrap->getObject() : nullptr);
    } else if (auto table = dynamic_cast<const QKTableEx*>(object)) {
        visitor.visitTable(*table);
    } else {
        // A QKListString ends up here, for example.
        visitor.visitOther(*object);
    }
}
