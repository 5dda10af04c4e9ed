#pragma once

#include <qkhost/QKObject.h>

#include <string>

// An 8-bit, NUL-terminated text. Not shared between threads: one owner uses it.
class QKString : public QKObject {
public:
    QKString() = default;
    // A copy of text; null is taken as the empty text.
    explicit QKString(const char* text);

    QKString& operator=(const char* text);
    QKString& operator=(const QKString& other) = default;
    QKString(const QKString& other) = default;

    // The text; valid while this string lives unchanged.
    const char* getChar() const { return mText.c_str(); }
    operator char*() { return &mText[0]; }
    operator const char*() const { return mText.c_str(); }

    // 0 when equal to text (null counts as empty); the flag is not used.
    int compare(const char* text, bool flag = false) const;
    // 0 when equal to text ignoring ASCII letter case; the flag is not used.
    int compareNoCase(const char* text, bool flag = false) const;
    // True for a string without characters; the flag is not used.
    bool isEmpty(bool flag = false) const;
    // printf-style; the arguments are read before the content changes, so this
    // string's own text may be one of them.
    void format(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    std::string mText;
};
