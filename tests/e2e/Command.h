#pragma once

#include <string>
#include <vector>

// A program run to its end through the shell, with its output captured.
struct CommandResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs program with arguments (each quoted for the shell) and, when input is not null,
// the file input as standard input.
CommandResult runCommand(const std::string& program, const std::vector<std::string>& arguments,
                         const char* input = nullptr);

// Quotes text as one shell word.
std::string shellQuoted(const std::string& text);

// The whole content of a file, or "" when it cannot be read.
std::string fileText(const std::string& path);

// A new, empty folder under the system's temporary folder.
std::string makeTemporaryFolder(const std::string& prefix);
