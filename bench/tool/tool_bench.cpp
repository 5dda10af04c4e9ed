// Time of the tool's two outputs, the indented text and the JSON, over trees of 100,000
// and 1,000,000 objects of each shape: both must grow linearly with the tree, so the time
// per object stays about the same from one size to the next. Then the JSON of strings
// inside 253 nested lists beside that of a flat list: its bytes per object stay within a
// small multiple of the flat list's however deep the tree is. Then the time of the tool's
// explanation of a response that decoded to nothing, whose carrying element has 200,000
// and 400,000 attributes, beside the library's own decoding of it: linear too.
// Run: build/bench/tool/tool_bench
#include "soap/outcome/ResponseExplanation.h"
#include "soap/rules/HostArgument.h"

#include <qkhost/ObjectText.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>
#include <vavezova/QVObjectJson.h>
#include <vavezova/QVSerDesSoapData.h>
#include <vavezova/QVXmlPlatform.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kRuns = 3;

// Best wall-clock time of kRuns calls, in seconds; size keeps the output from being
// optimised away.
double best(const std::function<size_t()>& run, size_t& size)
{
    double fastest = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        size = run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, took.count());
    }
    return fastest;
}

std::string numbered(const char* prefix, size_t i) { return prefix + std::to_string(i); }

std::unique_ptr<QKObject> makeMap(size_t n)
{
    auto map = std::make_unique<QKHashTableStr>(true, true, false, 10);
    for (size_t i = 0; i < n; ++i) {
        QKString key(numbered("key", i).c_str());
        map->insertKey(&key, new QKString(numbered("value ", i).c_str()));
    }
    return map;
}

std::unique_ptr<QKObject> makeList(size_t n)
{
    auto list = std::make_unique<QKListOb>(true, false, false);
    for (size_t i = 0; i < n; ++i) list->add(new QKString(numbered("item ", i).c_str()));
    return list;
}

// One root with n child nodes, each wrapping a string.
std::unique_ptr<QKObject> makeTree(size_t n)
{
    auto root = std::make_unique<QKTreeNodeWrap>(hostArgument("root"), nullptr, true);
    for (size_t i = 0; i < n; ++i) {
        root->addChild(
            new QKTreeNodeWrap(hostArgument(numbered("node", i).c_str()), new QKString("leaf"), true),
            QKTreeNode::Append, -1);
    }
    return root;
}

// n cells in rows of ten.
std::unique_ptr<QKObject> makeTable(size_t n)
{
    auto table = std::make_unique<QVTableEx>();
    table->setHeaderRows(1);
    for (size_t i = 0; i < n; ++i)
        table->storeValueRowCol(i / 10, i % 10, hostArgument(numbered("cell ", i).c_str()));
    return table;
}

// n strings inside 253 nested lists, as deep as a payload decodes: the JSON's lines stop
// getting longer past a fixed depth, so its bytes per object stay within a small multiple
// of the flat list's.
std::unique_ptr<QKObject> makeDeep(size_t n)
{
    auto root = std::make_unique<QKListOb>(true, false, false);
    QKListOb* innermost = root.get();
    for (int depth = 1; depth < 253; ++depth) {
        auto* inner = new QKListOb(true, false, false);
        innermost->add(inner);
        innermost = inner;
    }
    for (size_t i = 0; i < n; ++i) innermost->add(new QKString(numbered("item ", i).c_str()));
    return root;
}

void benchDeepJson()
{
    std::printf("\n%-6s %10s %10s %12s %12s\n", "shape", "objects", "json MB", "json ns/obj", "json B/obj");
    for (const size_t n : {size_t(20000), size_t(100000)}) {
        for (const auto& [name, make] : {std::pair{"list", makeList}, std::pair{"deep", makeDeep}}) {
            const std::unique_ptr<QKObject> tree = make(n);
            size_t jsonSize = 0;
            const double json = best([&] { return QVObjectJson::write(tree.get()).size(); }, jsonSize);
            std::printf("%-6s %10zu %10.1f %12.0f %12.0f\n", name, n, jsonSize / 1e6, json / n * 1e9,
                        double(jsonSize) / n);
        }
    }
}

// A SOAP response whose carrying element has attributeCount attributes and carries a
// payload that decodes to nothing.
std::string manyAttributesResponse(size_t attributeCount)
{
    std::string response = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
                           "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
                           "<ns1:getPlainResponse xmlns:ns1=\"urn:PayloadService\"><getPlainReturn";
    for (size_t i = 0; i < attributeCount; ++i) response += numbered(" a", i) + "=\"\"";
    return response
           + ">&lt;number&gt;1&lt;/number&gt;</getPlainReturn></ns1:getPlainResponse></soapenv:Body>"
             "</soapenv:Envelope>";
}

void benchExplanation()
{
    // Held up, as the tool's run holds it through its explanation.
    const QVXmlPlatform platform;
    std::printf("\n%-12s %10s %12s %12s %12s\n", "attributes", "MB", "explain s", "decode s", "explain/attr");
    for (const size_t n : {size_t(200000), size_t(400000)}) {
        const std::string response = manyAttributesResponse(n);
        size_t lineSize = 0, decoded = 0;
        const double explain = best(
            [&] {
                QVDecodeResult result;
                explainUndecodedResponse(response.c_str(), false, result);
                return result.description.size();
            },
            lineSize);
        QVSerDesSoapData decoder;
        const double decode = best(
            [&] {
                const std::unique_ptr<QKObject> object(decoder.deserializeSoapData(response.c_str(), false));
                return size_t(object != nullptr);
            },
            decoded);
        std::printf("%-12zu %10.1f %12.3f %12.3f %10.0f ns\n", n, response.size() / 1e6, explain, decode,
                    explain / n * 1e9);
    }
}

}  // namespace

int main()
{
    struct Shape {
        const char* name;
        std::unique_ptr<QKObject> (*make)(size_t);
    };
    const Shape shapes[] = {{"map", makeMap}, {"list", makeList}, {"tree", makeTree}, {"table", makeTable}};

    std::printf("%-6s %10s %10s %10s %12s %12s\n", "shape", "objects", "text s", "json s", "text ns/obj",
                "json ns/obj");
    for (const Shape& shape : shapes) {
        for (const size_t n : {size_t(100000), size_t(1000000)}) {
            const std::unique_ptr<QKObject> tree = shape.make(n);
            size_t textSize = 0, jsonSize = 0;
            const double text = best([&] { return renderObjectText(tree.get()).size(); }, textSize);
            const double json = best([&] { return QVObjectJson::write(tree.get()).size(); }, jsonSize);
            std::printf("%-6s %10zu %10.3f %10.3f %12.0f %12.0f\n", shape.name, n, text, json, text / n * 1e9,
                        json / n * 1e9);
        }
    }
    benchDeepJson();
    benchExplanation();
    return 0;
}
