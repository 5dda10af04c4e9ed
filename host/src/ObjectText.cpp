/*
 * Turns a host object tree into indented text by a recursive walk. renderObjectText starts a
 * TextWriter on an empty string and passes it to visitObject, which picks the member for the
 * object's class; members for containers call visitObject again for their contents, so call depth
 * follows tree depth. One output string and one indent are shared by the whole walk. The indent
 * and any label are written before an object is visited, and the visited member completes that
 * line, so each member has to end its output with a line feed.
 */
#include <qkhost/ObjectText.h>
#include <qkhost/ObjectVisitor.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNode.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

#include <cstdio>
#include <string_view>

namespace {

// A NUL inside the view comes out as \x00 and does not end the text; a caller that passes a char
// pointer has its text cut at the first NUL.
void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char byte : text) {
        // Where char is signed, a byte such as 0xC3 would be negative, pass the test below 0x20
        // and be escaped; as unsigned it is 195 and is copied unchanged.
        const unsigned char c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                // Room for four characters and the NUL: byte 7 gives \x07, and no byte that gets
                // here needs more than two digits.
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Writes each object's line after the prefix already on the line, then its contents
// below, one level deeper.
class TextWriter : public ObjectVisitor {
public:
    explicit TextWriter(std::string& out) : mOut(out) {}

    void visitNull() override { mOut += "null\n"; }

    void visitString(const QKString& string) override
    {
        mOut += "string ";
        appendQuoted(mOut, string.getChar());
        mOut += '\n';
    }

    void visitList(const QKListOb& list) override
    {
        mOut += "list " + std::to_string(ReadingExtension::listSize(list)) + '\n';
        Deeper deeper(*this);
        for (int i = 0; i < ReadingExtension::listSize(list); ++i) {
            mOut += mIndent;
            visitObject(ReadingExtension::listEntry(list, i), *this);
        }
    }

    void visitMap(const QKHashTableStr& map) override
    {
        mOut += "map " + std::to_string(ReadingExtension::mapSize(map)) + '\n';
        Deeper deeper(*this);
        // The map is hashed, so its own order is not stable; sorting by key makes equal maps
        // render alike.
        for (const ReadingExtension::MapEntry& entry : ReadingExtension::sortedEntries(map)) {
            mOut += mIndent;
            appendQuoted(mOut, entry.key);
            mOut += " = ";
            visitObject(entry.object, *this);
        }
    }

    void visitTree(const QKTreeNode& node, const QKObject* wrapped) override
    {
        mOut += "tree ";
        appendQuoted(mOut, ReadingExtension::nodeName(node));
        mOut += ' ' + std::to_string(ReadingExtension::childCount(node)) + '\n';
        Deeper deeper(*this);
        // The object line is not part of the child count above, and a wrapper holding null renders
        // like a plain node.
        if (wrapped) {
            mOut += mIndent + "object = ";
            visitObject(wrapped, *this);
        }
        for (int i = 0; i < ReadingExtension::childCount(node); ++i) {
            mOut += mIndent;
            visitObject(ReadingExtension::child(node, i), *this);
        }
    }

    void visitTable(const QVTableEx& table) override
    {
        mOut += "table " + std::to_string(ReadingExtension::rowCount(table)) + " x "
                + std::to_string(ReadingExtension::colCount(table)) + " header "
                + std::to_string(ReadingExtension::headerRows(table)) + " x "
                + std::to_string(ReadingExtension::headerCols(table)) + '\n';
        Deeper deeper(*this);
        // Cells that were never stored get no line, so a lone cell at (5,2) can stand under "table
        // 6 x 3".
        ReadingExtension::visitCells(table, [this](unsigned long row, unsigned long col, const char* text) {
            mOut += mIndent + '(' + std::to_string(row) + ',' + std::to_string(col) + ") ";
            appendQuoted(mOut, text);
            mOut += '\n';
        });
    }

    void visitOther(const QKObject&) override { mOut += "object\n"; }

private:
    // The indent of the contents below the current line, for as long as it lives.
    class Deeper {
    public:
        explicit Deeper(TextWriter& writer) : mWriter(writer) { mWriter.mIndent += "  "; }
        // Takes off just the two blanks added above, so nested scopes must end in reverse order,
        // as locals do.
        ~Deeper() { mWriter.mIndent.resize(mWriter.mIndent.size() - 2); }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;

    private:
        TextWriter& mWriter;
    };

    std::string& mOut;
    std::string mIndent;
};

}  // namespace

std::string renderObjectText(const QKObject* object)
{
    std::string out;
    TextWriter writer(out);
    visitObject(object, writer);
    return out;
}
