#include <qkhost/ObjectVisitor.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

void visitObject(const QKObject* object, ObjectVisitor& visitor)
{
    if (!object) {
        visitor.visitNull();
    } else if (auto string = dynamic_cast<const QKString*>(object)) {
        visitor.visitString(*string);
    } else if (auto list = dynamic_cast<const QKListOb*>(object)) {
        visitor.visitList(*list);
    } else if (auto map = dynamic_cast<const QKHashTableStr*>(object)) {
        visitor.visitMap(*map);
    } else if (auto node = dynamic_cast<const QKTreeNode*>(object)) {
        const auto wrap = dynamic_cast<const QKTreeNodeWrap*>(node);
        visitor.visitTree(*node, wrap ? ReadingExtension::wrappedObject(*wrap) : nullptr);
    } else if (auto table = dynamic_cast<const QVTableEx*>(object)) {
        visitor.visitTable(*table);
    } else {
        visitor.visitOther(*object);
    }
}
