#pragma once

#include <qkhost/QKTreeNode.h>

class QKTreeNodeWrap : public QKTreeNode {
public:
    QKTreeNodeWrap(char* name, QKObject* object, bool owns);
    ~QKTreeNodeWrap() override;

    void setObject(QKObject* object);

    // This host's own read access.
    const QKObject* wrapped() const;

private:
    QKObject* mObject;
};
