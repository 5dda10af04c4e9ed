#pragma once

#include <qkhost/QKObject.h>

class QKString;

// Children as a first child and next siblings; the mode says where a child goes.
class QKTreeNode : public QKObject {
public:
    enum Mode { AtStart = 0, AtEnd = 1 };

    virtual const QKTreeNode* firstChild() const;
    Kind hostKind() const override;
    ~QKTreeNode() override;

    virtual void setName(char* name);
    virtual QKString* getName();
    virtual void addChild(QKTreeNode* child, Mode mode, int index);

    // This host's own read access.
    const QKTreeNode* nextSibling() const;
    const char* nameText() const;

protected:
    explicit QKTreeNode(char* name);

private:
    QKString* mName;
    QKTreeNode* mFirst = nullptr;
    QKTreeNode* mLast = nullptr;
    QKTreeNode* mNext = nullptr;
};
