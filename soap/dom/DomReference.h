#pragma once

class QKObject;

// The DOM decoding path, kept as the reference that the event-driven decoder is checked against.
namespace domReference {
QKObject* deserializeSoapData(const char* text, bool compressed);
QKObject* deserializeData(const char* text, bool compressed);
}  // namespace domReference
