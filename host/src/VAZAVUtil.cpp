#include <qkhost/VAZAVUtil.h>

void (*VAZAVUtil::mShowMsgCallBack)(const char* group, int number, QKListString* args) = nullptr;
