#pragma once

class QKListString;

// Host-wide utilities of the table library.
class VAZAVUtil {
public:
    // Shows a host message: group identifier, message number, arguments (null for none).
    // Set by the host; null when nobody listens. Libraries read it at each message.
    static void (*mShowMsgCallBack)(const char* group, int number, QKListString* args);
};
