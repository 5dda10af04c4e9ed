/*
 * Runs a program through the shell with its two outputs and its exit status redirected to files in
 * a new temporary folder, then reads them back and removes the folder. Quoting each word keeps the
 * shell from interpreting spaces and special characters.
 */
#include "Command.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        // Single quotes cannot contain a quote, so each one closes the word, adds an escaped quote
        // and opens it again.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string makeTemporaryFolder(const std::string& prefix)
{
    std::random_device random;
    for (;;) {
        const std::filesystem::path folder = std::filesystem::temp_directory_path()
                                             / (prefix + std::to_string(random()) + std::to_string(random()));
        // False means that the name is taken, so new numbers are drawn; other errors throw.
        if (std::filesystem::create_directory(folder)) {
            return folder.string();
        }
    }
}

CommandResult runCommand(const std::string& program, const std::vector<std::string>& arguments,
                         const char* input)
{
    const std::string folder = makeTemporaryFolder("vavezova-command-");
    const std::string out = folder + "/out", err = folder + "/err", status = folder + "/status";
    std::string command = shellQuoted(program);
    for (const std::string& argument : arguments) {
        command += ' ' + shellQuoted(argument);
    }
    command += " <" + (input ? shellQuoted(input) : std::string("/dev/null"));
    // The exit status goes through a file: the shell's own status would need the
    // platform's wait macros to read.
    const std::string script = "(" + command + ") >" + shellQuoted(out) + " 2>" + shellQuoted(err)
                               + "; echo $? >" + shellQuoted(status);
    CommandResult result;
    // This is the status of the final echo, not the program's: when it is not zero, exitStatus
    // stays -1.
    if (std::system(script.c_str()) == 0) {
        result.exitStatus = std::atoi(fileText(status).c_str());
    }
    result.out = fileText(out);
    result.err = fileText(err);
    std::filesystem::remove_all(folder);
    return result;
}
