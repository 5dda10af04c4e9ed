#pragma once

class QKListString;

class VAZAVUtil {
public:
    static void (*mShowMsgCallBack)(char* group, int number, QKListString* args);
};
