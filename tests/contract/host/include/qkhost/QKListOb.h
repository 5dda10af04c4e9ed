#pragma once

#include <qkhost/QKList.h>

#include <functional>

// A singly linked list that appends at its tail.
class QKListOb : public QKList {
public:
    QKListOb(bool owns, bool sorted, bool unique);
    ~QKListOb() override;

    void add(QKObject* object) override;
    int getSize() override;
    void initPosition(QKPosition* position) override;
    QKObject* getNext(QKPosition* position) override;

    // This host's own read access: every entry in order, null ones included.
    void visitEntries(const std::function<void(const QKObject* object)>& visit) const;

private:
    struct Link;
    Link* mHead = nullptr;
    Link* mTail = nullptr;
    Link* mCursor = nullptr;
    int mCount = 0;
};
