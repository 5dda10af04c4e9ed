#pragma once

#include <optional>
#include <string>

// Reads the whole of path ("-" for standard input) as bytes. Gives nothing and sets error
// to a one-line reason (the system's, such as "Is a directory") when it cannot be read.
std::optional<std::string> readInput(const std::string& path, std::string& error);
