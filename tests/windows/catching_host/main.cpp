// Runs out of memory while decoding, on a thread that has never thrown, and says by name
// which exception reached it: the address space is taken in blocks of 1 MB, all but 12 of
// them, before the decode.
//
//   catching_host long-text       a string of 64 MB: the library's text buffer cannot grow
//   catching_host long-attribute  an attribute value of 64 MB: the parser's buffer cannot grow
//   catching_host short-strings   2,700,000 short strings: the host objects take the rest
//
// Prints "caught xercesc::OutOfMemoryException", "caught std::bad_alloc" or "returned", then
// "afterwards: ..." with a small decode once the memory is back.
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <xercesc/util/OutOfMemoryException.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string decodeWithMemoryNearlyGone(const std::string& text)
{
    std::vector<void*> blocks;
    blocks.reserve(8192);
    while (blocks.size() < blocks.capacity()) {
        void* block = std::malloc(1 << 20);
        if (!block) break;
        blocks.push_back(block);
    }
    for (int i = 0; i < 12 && !blocks.empty(); ++i) {
        std::free(blocks.back());
        blocks.pop_back();
    }
    std::string outcome;
    try {
        QVSerDesSoapData serdes;
        std::unique_ptr<QKObject> tree(serdes.deserializeData(text.c_str(), false));
        outcome = "returned";
    } catch (const xercesc::OutOfMemoryException&) {
        outcome = "caught xercesc::OutOfMemoryException";
    } catch (const std::bad_alloc&) {
        outcome = "caught std::bad_alloc";
    }
    for (void* block : blocks) std::free(block);
    return outcome;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string text;
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode == "long-text") {
        text = "<string>" + std::string(64u << 20, 'a') + "</string>";
    } else if (mode == "long-attribute") {
        text = "<string note=\"" + std::string(64u << 20, 'a') + "\">x</string>";
    } else if (mode == "short-strings") {
        text = "<list>";
        for (int i = 0; i < 2700000; ++i) text += "<string>ab</string>";
        text += "</list>";
    } else {
        std::fprintf(stderr, "usage: catching_host long-text|long-attribute|short-strings\n");
        return 2;
    }
    std::string outcome;
    std::thread([&] { outcome = decodeWithMemoryNearlyGone(text); }).join();
    QVSerDesSoapData serdes;
    std::unique_ptr<QKObject> after(serdes.deserializeData("<string>after</string>", false));
    std::printf("%s\nafterwards: %s", outcome.c_str(), renderObjectText(after.get()).c_str());
    return 0;
}
