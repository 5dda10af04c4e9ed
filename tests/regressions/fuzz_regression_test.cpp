// Replays every saved fuzz finding in REGRESSIONS_DIR through the entry point that its
// file name starts with ("zip-...", "soap_plain-...": see fuzz/FuzzEntries.h). A finding
// stays fixed while its entry returns: a crash or a trap ends the program, and the
// sanitizer and valgrind runs report memory faults and leaks.

#include "fuzz/FuzzEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(REGRESSION_SUITE, EverySavedFindingRunsClean)
{
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(REGRESSIONS_DIR)) {
        files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << REGRESSIONS_DIR;

    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string name = file.filename().string();
        const FuzzEntry entry = fuzzEntry(name.substr(0, name.find('-')));
        ASSERT_NE(entry, nullptr) << "no entry point for " << name;
        const std::vector<std::uint8_t> bytes = readBytes(file);
        entry(bytes.data(), bytes.size());
    }
}
