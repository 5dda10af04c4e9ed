#pragma once

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdint>

// Small helpers over the DOM that every deserializer shares. Names are compared in
// UTF-16 as the DOM holds them, which matches exactly the names whose transcoded form
// equals the fixed ASCII name.

// Owns one string that XMLString::transcode made, and releases it.
class TranscodedText {
public:
    explicit TranscodedText(char* text) : mText(text) {}
    ~TranscodedText() { xercesc::XMLString::release(&mText); }
    TranscodedText(const TranscodedText&) = delete;
    TranscodedText& operator=(const TranscodedText&) = delete;

    // The text, or null.
    const char* get() const { return mText; }
    // The text, or "" when there is none.
    const char* orEmpty() const { return mText ? mText : ""; }

private:
    char* mText;
};

// The value of node's first text child, or null when it has none.
const XMLCh* firstTextValue(const xercesc::DOMNode* node);

// True for an element node whose whole name is name.
bool isElementNamed(const xercesc::DOMNode* node, const XMLCh* name);

// True for an element node whose name holds name as a contiguous run.
bool isElementNameContaining(const xercesc::DOMNode* node, const XMLCh* name);

// The first element child of node, or null.
xercesc::DOMNode* firstElementChild(const xercesc::DOMNode* node);

// The element after node among its siblings, or null.
xercesc::DOMNode* nextElementSibling(const xercesc::DOMNode* node);

// The number in the attribute name of element, as payload::readNumber reads it; 0 when
// the attribute is absent.
int32_t attributeNumber(const xercesc::DOMNode* element, const XMLCh* name);
