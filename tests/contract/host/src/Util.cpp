#include <qkhost/DorvexUtil.h>
#include <qkhost/QKStatus.h>
#include <qkhost/QKString.h>
#include <qkhost/VAZAVUtil.h>

#include <string>

void (*VAZAVUtil::mShowMsgCallBack)(char* group, int number, QKListString* args) = nullptr;

QKStatus* DorvexUtil::libNameToFilesys(const char* name, QKString* fileName, QKString*)
{
    static QKStatus done{0};
    std::string mapped = name ? name : "";
    for (char& c : mapped) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    if (fileName) *fileName = mapped.c_str();
    return &done;
}
