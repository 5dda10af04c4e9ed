/*
 * Supplies the shared success status and the mapping from library names to file-system names,
 * which reports through it.
 */
#include <qkhost/DorvexUtil.h>
#include <qkhost/QKStatus.h>
#include <qkhost/QKString.h>

#include <string>

QKStatus* QKStatus::ok()
{
    static QKStatus status(true);
    return &status;
}

QKStatus* DorvexUtil::libNameToFilesys(const char* name, QKString* fileName, QKString*)
{
    std::string mapped(name ? name : "");
    for (char& c : mapped) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Runs after lowering, so a-z covers all letters; a two-byte UTF-8 character becomes "__".
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    if (fileName) *fileName = mapped.c_str();
    return QKStatus::ok();
}
