#pragma once

// The root of this host's classes. Each class says what it is through hostKind, a virtual
// of this host's own ahead of the destructor, so that its virtual slots are not those of
// any other host.
class QKObject {
public:
    enum Kind { Plain, String, List, Map, Tree, Table };
    virtual Kind hostKind() const;
    virtual ~QKObject();

    QKObject(const QKObject&) = delete;
    QKObject& operator=(const QKObject&) = delete;

protected:
    QKObject();
};
