#include "Input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole of file; nothing, with the system's reason in error, when a read fails (a
// folder opened for reading fails at its first read). An empty file gives an empty text.
std::optional<std::string> readAll(std::FILE* file, std::string& error)
{
    std::string text;
    char block[65536];
    size_t count;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, count);
    if (std::ferror(file)) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<std::string> readInput(const std::string& path, std::string& error)
{
    std::string reason;
    if (path == "-") {
        std::optional<std::string> text = readAll(stdin, reason);
        if (!text) error = "cannot read standard input: " + reason;
        return text;
    }
    const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> text = readAll(file.get(), reason);
    if (!text) error = "cannot read " + path + ": " + reason;
    return text;
}
