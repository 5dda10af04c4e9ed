#pragma once

#include <qkhost/QKList.h>

#include <cstddef>
#include <memory>
#include <vector>

class ReadingExtension;

// The list of objects: owns every entry and deletes it with itself.
class QKListOb : public QKList {
public:
    // The flags are accepted for the interface and do not change the behaviour.
    QKListOb(bool owns, bool sorted, bool unique);

    void add(QKObject* object) override;
    int getSize() override;
    void initPosition(QKPosition* position) override;
    QKObject* getNext(QKPosition* position) override;

private:
    friend class ReadingExtension;

    std::vector<std::unique_ptr<QKObject>> mEntries;
    size_t mCursor = 0;
};
