#include <qkhost/QKString.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

QKObject::QKObject() = default;
QKObject::~QKObject() = default;

QKString::QKString() = default;
QKString::QKString(char* text) : mText(text ? text : "") {}
QKString::QKString(const char* text) : mText(text ? text : "") {}

QKString& QKString::operator=(const char* text)
{
    mText.assign(text ? text : "");
    return *this;
}

QKString& QKString::operator=(const QKString& other)
{
    mText = other.mText;
    return *this;
}

const char* QKString::getChar() const { return mText.c_str(); }

QKString::operator char*() { return &mText[0]; }

int QKString::compare(char* text, bool) const { return mText.compare(text ? text : ""); }

int QKString::compareNoCase(char* text, bool) const
{
    const char* a = mText.c_str();
    const char* b = text ? text : "";
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

bool QKString::isEmpty(bool) const { return mText.empty(); }

void QKString::format(char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string result;
    if (length > 0) {
        // Formatted into a buffer of its own first: an argument may be our own text.
        result.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(&result[0], result.size(), fmt, again);
        result.resize(static_cast<size_t>(length));
    }
    va_end(again);
    mText.swap(result);
}
