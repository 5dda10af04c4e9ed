#include <qkhost/ObjectText.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKList.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTableEx.h>
#include <qkhost/QKTreeNodeWrap.h>

#include <cstdio>

namespace {

void appendQuoted(std::string& out, const char* text)
{
    out += '"';
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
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

// Writes object's line after the prefix already on the line, then its contents below.
void render(std::string& out, const QKObject* object, int depth)
{
    const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
    if (!object) {
        out += "null\n";
    } else if (auto string = dynamic_cast<const QKString*>(object)) {
        out += "string ";
        appendQuoted(out, string->getChar());
        out += '\n';
    } else if (auto list = dynamic_cast<const QKList*>(object)) {
        out += "list " + std::to_string(list->getSize()) + '\n';
        for (int i = 0; i < list->getSize(); ++i) {
            out += indent;
            render(out, list->get(i), depth + 1);
        }
    } else if (auto map = dynamic_cast<const QKHashTableStr*>(object)) {
        out += "map " + std::to_string(map->getSize()) + '\n';
        for (const std::string& key : map->sortedKeys()) {
            out += indent;
            appendQuoted(out, key.c_str());
            out += " = ";
            render(out, map->get(key.c_str()), depth + 1);
        }
    } else if (auto node = dynamic_cast<const QKTreeNode*>(object)) {
        QKTreeNode& named = const_cast<QKTreeNode&>(*node);
        out += "tree ";
        appendQuoted(out, named.getName()->getChar());
        out += ' ' + std::to_string(node->getChildCount()) + '\n';
        if (auto wrap = dynamic_cast<const QKTreeNodeWrap*>(node); wrap && wrap->getObject()) {
            out += indent + "object = ";
            render(out, wrap->getObject(), depth + 1);
        }
        for (int i = 0; i < node->getChildCount(); ++i) {
            out += indent;
            render(out, node->getChild(i), depth + 1);
        }
    } else if (auto table = dynamic_cast<const QKTableEx*>(object)) {
        out += "table " + std::to_string(table->getRowCount()) + " x " + std::to_string(table->getColCount())
            + " header " + std::to_string(table->getHeaderRows()) + " x " + std::to_string(table->getHeaderCols())
            + '\n';
        table->visitCells([&](unsigned long row, unsigned long col, const char* text) {
            out += indent + '(' + std::to_string(row) + ',' + std::to_string(col) + ") ";
            appendQuoted(out, text);
            out += '\n';
        });
    } else {
        out += "object\n";
    }
}

} // namespace

std::string renderObjectText(const QKObject* object)
{
    std::string out;
    render(out, object, 0);
    return out;
}
