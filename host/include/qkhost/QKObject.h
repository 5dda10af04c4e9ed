#pragma once

// Root of the host's object classes. Every object can be deleted through a QKObject*.
class QKObject {
public:
    QKObject() = default;
    QKObject(const QKObject&) = default;
    QKObject& operator=(const QKObject&) = default;
    virtual ~QKObject() = default;
};
