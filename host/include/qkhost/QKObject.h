#pragma once

// Root of the host's object classes. Every object can be deleted through a QKObject*.
// Objects are not copied through this root.
class QKObject {
public:
    virtual ~QKObject();
    QKObject(const QKObject&) = delete;
    QKObject& operator=(const QKObject&) = delete;

protected:
    QKObject();
};
