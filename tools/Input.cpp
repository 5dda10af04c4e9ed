#include "Input.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// The whole of in; nothing when reading failed. An empty stream gives an empty text.
std::optional<std::string> readAll(std::istream& in)
{
    std::ostringstream text;
    // Inserting a stream buffer stops at its end and turns read errors (which the file
    // buffer throws) into failbit on text.
    if (in.peek() != std::char_traits<char>::eof() && !(text << in.rdbuf())) {
        return std::nullopt;
    }
    return in.bad() ? std::nullopt : std::optional<std::string>(text.str());
}

}  // namespace

std::optional<std::string> readInput(const std::string& path, std::string& error)
{
    if (path == "-") {
        std::optional<std::string> text = readAll(std::cin);
        if (!text) error = "cannot read standard input";
        return text;
    }
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        error = "cannot read " + path + ": it is a folder";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> text = readAll(file);
    if (!text) error = "cannot read " + path;
    return text;
}
