#pragma once

#include <qkhost/QKList.h>

#include <memory>
#include <vector>

// The list of objects: owns every entry and deletes it with itself.
class QKListOb : public QKList {
public:
    // The flags are accepted for the interface and do not change the behaviour.
    explicit QKListOb(bool owns = true, bool sorted = false, bool unique = false);

    void add(QKObject* object) override;
    int getSize() const override;
    void initPosition(QKPosition* position) override;
    QKObject* getNext(QKPosition* position) override;
    QKObject* get(int index) const override;

private:
    std::vector<std::unique_ptr<QKObject>> mEntries;
    QKPosition mCursor;
};
