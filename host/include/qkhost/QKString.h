#pragma once

#include <qkhost/QKObject.h>

#include <string>

class ReadingExtension;

// An 8-bit, NUL-terminated text. Not shared between threads: one owner uses it.
class QKString : public QKObject {
public:
    QKString();
    // A copy of text; null is taken as the empty text.
    QKString(char* text);
    QKString(const char* text);

    QKString& operator=(const char* text);
    QKString& operator=(const QKString& other);

    // The text; valid while this string lives unchanged.
    const char* getChar() const;
    operator char*();

    // 0 when equal to text (null counts as empty); the flag is not used.
    int compare(char* text, bool flag) const;
    // 0 when equal to text ignoring ASCII letter case; the flag is not used.
    int compareNoCase(char* text, bool flag) const;
    // True for a string without characters; the flag is not used.
    bool isEmpty(bool flag) const;
    // printf-style; the arguments are read before the content changes, so this
    // string's own text may be one of them.
    void format(char* fmt, ...);

private:
    std::string mText;
};
