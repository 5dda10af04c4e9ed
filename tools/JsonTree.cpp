#include "JsonTree.h"

#include <qkhost/ObjectVisitor.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKList.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTableEx.h>
#include <qkhost/QKTreeNode.h>

#include <nlohmann/json.hpp>

#include <string_view>

namespace {

// Writes JSON text as the visitor walks the tree. Keys of a decoded map are unique, so
// members are written in order, never looked up.
class JsonWriter : public ObjectVisitor {
public:
    explicit JsonWriter(std::string& out) : mOut(out) {}

    void visitNull() override { mOut += "null"; }

    void visitString(const QKString& string) override
    {
        open('{');
        kind("string");
        textMember("text", string.getChar());
        close('}');
    }

    void visitList(const QKList& list) override
    {
        open('{');
        kind("list");
        arrayMember("items", list.getSize(), [&list](int i) { return list.get(i); });
        close('}');
    }

    void visitMap(const QKHashTableStr& map) override
    {
        open('{');
        kind("map");
        member("entries");
        open('{');
        for (const QKHashTableStr::Entry& entry : map.sortedEntries()) {
            keyMember(entry.key);
            visitObject(entry.object, *this);
        }
        close('}');
        close('}');
    }

    void visitTree(const QKTreeNode& node, const QKObject* wrapped) override
    {
        open('{');
        kind("tree");
        textMember("name", node.getName()->getChar());
        member("object");
        visitObject(wrapped, *this);
        arrayMember("children", node.getChildCount(), [&node](int i) { return node.getChild(i); });
        close('}');
    }

    void visitTable(const QKTableEx& table) override
    {
        open('{');
        kind("table");
        numberMember("rows", table.getRowCount());
        numberMember("cols", table.getColCount());
        numberMember("headerRows", table.getHeaderRows());
        numberMember("headerCols", table.getHeaderCols());
        member("cells");
        open('[');
        table.visitCells([this](unsigned long row, unsigned long col, const char* text) {
            next();
            open('{');
            numberMember("row", row);
            numberMember("col", col);
            textMember("text", text);
            close('}');
        });
        close(']');
        close('}');
    }

    void visitOther(const QKObject&) override
    {
        open('{');
        kind("object");
        close('}');
    }

private:
    void open(char bracket)
    {
        mOut += bracket;
        ++mDepth;
        mEmpty = true;
    }

    // An empty container closes at once ({} or []); one with content on a line of its own.
    void close(char bracket)
    {
        --mDepth;
        if (!mEmpty) newLine();
        mOut += bracket;
        mEmpty = false;
    }

    // Starts the next item or member of the open container.
    void next()
    {
        if (!mEmpty) mOut += ',';
        newLine();
        mEmpty = false;
    }

    void newLine()
    {
        mOut += '\n';
        mOut.append(static_cast<size_t>(mDepth) * 2, ' ');
    }

    // A member under one of the writer's own names, which need no escapes.
    void member(const char* name)
    {
        next();
        mOut += '"';
        mOut += name;
        mOut += "\": ";
    }

    // A member under a key of the tree.
    void keyMember(std::string_view key)
    {
        next();
        text(key);
        mOut += ": ";
    }

    // A member holding an array of count objects, the i-th given by at(i).
    template <typename At>
    void arrayMember(const char* name, int count, At at)
    {
        member(name);
        open('[');
        for (int i = 0; i < count; ++i) {
            next();
            visitObject(at(i), *this);
        }
        close(']');
    }

    void kind(const char* name)
    {
        member("kind");
        mOut += '"';
        mOut += name;
        mOut += '"';
    }

    void textMember(const char* name, std::string_view value)
    {
        member(name);
        text(value);
    }

    void numberMember(const char* name, unsigned long value)
    {
        member(name);
        mOut += std::to_string(value);
    }

    // A text of the tree as a JSON string, escaped by the JSON library.
    void text(std::string_view value)
    {
        mOut +=
            nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    std::string& mOut;
    int mDepth = 0;
    bool mEmpty = true;  // nothing written yet in the innermost open container
};

}  // namespace

std::string objectToJson(const QKObject* object)
{
    std::string out;
    JsonWriter writer(out);
    visitObject(object, writer);
    return out;
}
