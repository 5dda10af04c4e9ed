/*
 * Defines the one message callback pointer, null until it is set.
 */
#include <qkhost/VAZAVUtil.h>

VAZAVUtil::ShowMsgCallBack VAZAVUtil::mShowMsgCallBack = nullptr;
