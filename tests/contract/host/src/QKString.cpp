#include <qkhost/QKString.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

QKObject::QKObject() = default;
QKObject::~QKObject() = default;
QKObject::Kind QKObject::hostKind() const { return Plain; }

QKString::QKString() : QKString(static_cast<const char*>(nullptr)) {}
QKString::QKString(char* text) : QKString(static_cast<const char*>(text)) {}
QKString::QKString(const char* text) : mText(nullptr), mLength(0)
{
    take(text, text ? std::strlen(text) : 0);
}
QKString::~QKString() { std::free(mText); }

QKObject::Kind QKString::hostKind() const { return String; }
size_t QKString::length() const { return mLength; }

void QKString::take(const char* text, size_t length)
{
    char* block = static_cast<char*>(std::malloc(length + 1));
    if (!block) throw std::bad_alloc();
    if (length) std::memcpy(block, text, length);
    block[length] = '\0';
    std::free(mText);
    mText = block;
    mLength = length;
}

QKString& QKString::operator=(const char* text)
{
    take(text, text ? std::strlen(text) : 0);
    return *this;
}

QKString& QKString::operator=(const QKString& other)
{
    if (this != &other) take(other.mText, other.mLength);
    return *this;
}

char* QKString::getChar() const { return mText; }
QKString::operator char*() { return mText; }

int QKString::compare(char* text, bool) const { return std::strcmp(mText, text ? text : ""); }

int QKString::compareNoCase(char* text, bool) const
{
    const char* other = text ? text : "";
    size_t i = 0;
    for (;; ++i) {
        int a = static_cast<unsigned char>(mText[i]), b = static_cast<unsigned char>(other[i]);
        if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
        if (a != b || a == 0) return a - b;
    }
}

bool QKString::isEmpty(bool) const { return mLength == 0; }

void QKString::format(char* fmt, ...)
{
    va_list args, again;
    va_start(args, fmt);
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    char* block = static_cast<char*>(std::malloc(length > 0 ? static_cast<size_t>(length) + 1 : 1));
    if (!block) {
        va_end(again);
        throw std::bad_alloc();
    }
    block[0] = '\0';
    if (length > 0) std::vsnprintf(block, static_cast<size_t>(length) + 1, fmt, again);
    va_end(again);
    std::free(mText);
    mText = block;
    mLength = length > 0 ? static_cast<size_t>(length) : 0;
}
