// The standard headers come first: mingw-w64's GCC exports from the DLL the type
// information of each class that a file defines after an exported class and then uses.
#include <string>
#include <string_view>

#include <vavezova/QVObjectJson.h>

#include <qkhost/ObjectVisitor.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNode.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

namespace {

// Lines are indented by two blanks a level down to this depth, and no further: the text of
// a tree stays within a small multiple of the tree however deep the tree is.
constexpr int kMaxIndentLevels = 32;

// The writer hands its text on in pieces of about this size.
constexpr size_t kPieceSize = 64 * 1024;

// Writes JSON text as the visitor walks the tree, into a piece that goes to the sink each
// time it fills. Keys of a decoded map are unique, so members are written in order, never
// looked up.
class JsonWriter : public ObjectVisitor {
public:
    JsonWriter(QVObjectJson::Sink sink, void* context) : mSink(sink), mContext(context)
    {
        mOut.reserve(kPieceSize + kPieceSize / 4);
    }

    // Hands on what is left; false when the sink refused a piece.
    bool finish()
    {
        handOn();
        return !mRefused;
    }

    void visitNull() override { mOut += "null"; }

    void visitString(const QKString& string) override
    {
        open('{');
        kind("string");
        textMember("text", string.getChar());
        close('}');
    }

    void visitList(const QKListOb& list) override
    {
        open('{');
        kind("list");
        arrayMember("items", ReadingExtension::listSize(list),
                    [&list](int i) { return ReadingExtension::listEntry(list, i); });
        close('}');
    }

    void visitMap(const QKHashTableStr& map) override
    {
        open('{');
        kind("map");
        member("entries");
        open('{');
        for (const ReadingExtension::MapEntry& entry : ReadingExtension::sortedEntries(map)) {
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
        textMember("name", ReadingExtension::nodeName(node));
        member("object");
        visitObject(wrapped, *this);
        arrayMember("children", ReadingExtension::childCount(node),
                    [&node](int i) { return ReadingExtension::child(node, i); });
        close('}');
    }

    void visitTable(const QVTableEx& table) override
    {
        open('{');
        kind("table");
        numberMember("rows", ReadingExtension::rowCount(table));
        numberMember("cols", ReadingExtension::colCount(table));
        numberMember("headerRows", ReadingExtension::headerRows(table));
        numberMember("headerCols", ReadingExtension::headerCols(table));
        member("cells");
        open('[');
        ReadingExtension::visitCells(table, [this](unsigned long row, unsigned long col, const char* text) {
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

    // Starts the next item or member of the open container, first handing on a full piece.
    void next()
    {
        if (mOut.size() >= kPieceSize) handOn();
        if (!mEmpty) mOut += ',';
        newLine();
        mEmpty = false;
    }

    void newLine()
    {
        mOut += '\n';
        mOut.append(static_cast<size_t>(mDepth < kMaxIndentLevels ? mDepth : kMaxIndentLevels) * 2, ' ');
    }

    // Gives the piece to the sink, or drops it once the sink has refused one.
    void handOn()
    {
        if (!mRefused && !mOut.empty()) mRefused = !mSink(mContext, mOut);
        mOut.clear();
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

    // A text of the tree as a JSON string: the short escapes, \u00XX for the other control
    // characters, UTF-8 kept as it is, and U+FFFD for each maximal piece that is not UTF-8
    // (a lead byte with the continuations that fit it, or one stray byte).
    void text(std::string_view value)
    {
        mOut += '"';
        size_t plain = 0;  // start of the bytes not yet written, which need no escape
        size_t i = 0;
        while (i < value.size()) {
            const unsigned char byte = static_cast<unsigned char>(value[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80) {
                ++i;
                continue;
            }
            size_t length = 1;
            const bool valid = byte < 0x80 || utf8Sequence(value, i, length);
            if (valid && byte >= 0x80) {
                i += length;
                continue;
            }
            mOut.append(value.data() + plain, i - plain);
            if (valid)
                escape(byte);
            else
                mOut += "\xEF\xBF\xBD";
            i += length;
            plain = i;
        }
        mOut.append(value.data() + plain, value.size() - plain);
        mOut += '"';
    }

    // Whether a whole UTF-8 sequence (no overlong form, surrogate or value past U+10FFFF)
    // starts at value[i], a byte from 0x80 up; length becomes its length, or else the
    // length of the piece that stands for one U+FFFD: the lead byte and the continuations
    // that fit it, so that the byte which broke the sequence is read again on its own.
    static bool utf8Sequence(std::string_view value, size_t i, size_t& length)
    {
        const unsigned char lead = static_cast<unsigned char>(value[i]);
        size_t expected = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            expected = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            expected = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            expected = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        length = 1;
        if (expected == 0) return false;
        for (; length < expected; ++length) {
            if (i + length >= value.size()) return false;
            const unsigned char next = static_cast<unsigned char>(value[i + length]);
            if (next < low || next > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        return true;
    }

    // An ASCII byte that JSON escapes.
    void escape(unsigned char byte)
    {
        switch (byte) {
        case '"': mOut += "\\\""; break;
        case '\\': mOut += "\\\\"; break;
        case '\b': mOut += "\\b"; break;
        case '\f': mOut += "\\f"; break;
        case '\n': mOut += "\\n"; break;
        case '\r': mOut += "\\r"; break;
        case '\t': mOut += "\\t"; break;
        default: {
            static const char kHex[] = "0123456789abcdef";
            mOut += "\\u00";
            mOut += kHex[byte >> 4];
            mOut += kHex[byte & 0xF];
        }
        }
    }

    const QVObjectJson::Sink mSink;
    void* const mContext;
    bool mRefused = false;
    std::string mOut;  // the piece not yet handed on
    int mDepth = 0;
    bool mEmpty = true;  // nothing written yet in the innermost open container
};

}  // namespace

bool QVObjectJson::write(const QKObject* object, Sink sink, void* context)
{
    JsonWriter writer(sink, context);
    visitObject(object, writer);
    return writer.finish();
}

std::string QVObjectJson::write(const QKObject* object)
{
    std::string out;
    write(
        object,
        [](void* text, std::string_view piece) {
            static_cast<std::string*>(text)->append(piece);
            return true;
        },
        &out);
    return out;
}
