#pragma once

#include <qkhost/QKObject.h>

#include <string>
#include <vector>

// An ordered list of texts: the argument list of a host message.
class QKListString : public QKObject {
public:
    // Appends a copy of text (null is taken as the empty text).
    void add(const char* text);
    // Number of texts held.
    int getSize() const;
    // The text at index, or null when index is out of range.
    const char* get(int index) const;

private:
    std::vector<std::string> mItems;
};
