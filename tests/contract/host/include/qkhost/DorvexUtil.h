#pragma once

class QKStatus;
class QKString;

class DorvexUtil {
public:
    // The name in ASCII lower case, every byte but a letter, a digit, '.', '_' or '-' made '_'.
    static QKStatus* libNameToFilesys(const char* name, QKString* fileName, QKString* folder);
};
