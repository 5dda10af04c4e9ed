// What the README's C++ fragments use without defining it, for the install test that builds
// them as programs (readme-snippets.py): the program's arguments URL REQUEST_FILE
// RESPONSE_FILE, and keep(), where the request fragment's listener puts each response.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace snippet {

inline std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "snippet: cannot read %s\n", path);
        std::exit(2);
    }
    return text.str();
}

struct Inputs {
    Inputs(int argc, char** argv)
    {
        if (argc != 4) {
            std::fprintf(stderr, "usage: %s URL REQUEST_FILE RESPONSE_FILE\n", argv[0]);
            std::exit(2);
        }
        url = argv[1];
        request = readFile(argv[2]);
        response = readFile(argv[3]);
    }
    std::string url;
    std::string request;
    std::string response;
};

}  // namespace snippet

// A response the request fragment received: reported on standard error.
inline void keep(int id, const std::string& response)
{
    std::fprintf(stderr, "snippet: response %d, %zu bytes\n", id, response.size());
}
