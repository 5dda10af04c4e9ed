#pragma once

class QKStatus;
class QKString;

// The library-path library.
class DorvexUtil {
public:
    // Writes into fileName the file-system name of the library named name: the name in
    // ASCII lower case, with every byte other than a letter, a digit, '.', '_' or '-'
    // replaced by '_' ("My Lib/2" gives "my_lib_2"). A null name counts as empty; a null
    // fileName is ignored. name is read in full before fileName changes, so it may be
    // fileName's own text. folder is not used. Returns QKStatus::ok(), never null and
    // never to be deleted. Safe to call from any thread on strings of the caller's own.
    static QKStatus* libNameToFilesys(const char* name, QKString* fileName, QKString* folder);
};
