#pragma once

#include <qkhost/QKObject.h>

#include <cstddef>

// A text in a block of its own from malloc.
class QKString : public QKObject {
public:
    virtual size_t length() const;
    Kind hostKind() const override;

    QKString();
    QKString(char* text);
    QKString(const char* text);
    QKString(const QKString&) = delete;
    ~QKString() override;

    QKString& operator=(const char* text);
    QKString& operator=(const QKString& other);

    char* getChar() const;
    operator char*();

    int compare(char* text, bool flag) const;
    int compareNoCase(char* text, bool flag) const;
    bool isEmpty(bool flag) const;
    void format(char* fmt, ...);

private:
    void take(const char* text, size_t length);

    char* mText;
    size_t mLength;
};
