#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The tool's standard output, written as the work goes. The first failed write (a full
// disk, say) is kept, nothing is written after it, and finish tells it.
class Output {
public:
    // Writes size bytes at data; false once a write has failed.
    bool write(const char* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }

    // write for a sink that takes an Output as its context.
    static bool writeTo(void* output, std::string_view piece)
    {
        return static_cast<Output*>(output)->write(piece.data(), piece.size());
    }

    // Flushes what is buffered: "" when everything was written, else the system's reason
    // (such as "No space left on device") for the first write that failed.
    std::string finish();

private:
    int mError = 0;  // errno of the first failed write, 0 while none failed
};
