#pragma once

class QKHashTableStr;
class QKListOb;
class QKObject;
class QKString;
class QKTreeNode;
class QVTableEx;

// One walk over a host object tree, shared by every reader of trees (the text form, the
// tool's JSON, the C interface's reading functions), through the reading extension:
// visitObject finds the kind of one object and calls the visitor's member for it, and the
// member walks on into the contents it wants, through visitObject again. Reads the tree
// only.
class ObjectVisitor {
public:
    virtual ~ObjectVisitor() = default;

    virtual void visitNull() = 0;
    virtual void visitString(const QKString& string) = 0;
    virtual void visitList(const QKListOb& list) = 0;
    virtual void visitMap(const QKHashTableStr& map) = 0;
    // wrapped is a QKTreeNodeWrap's object, or null (also for a plain QKTreeNode).
    virtual void visitTree(const QKTreeNode& node, const QKObject* wrapped) = 0;
    virtual void visitTable(const QVTableEx& table) = 0;
    // A class of another kind.
    virtual void visitOther(const QKObject& object) = 0;
};

// Calls the member of visitor that matches object's class (visitNull for null).
void visitObject(const QKObject* object, ObjectVisitor& visitor);
