#include <qkhost/HostText.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>

#include <cstdio>

namespace {

void quoted(std::string& out, const char* text)
{
    out += '"';
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void render(std::string& out, const std::string& indent, const QKObject* object)
{
    const std::string deeper = indent + "  ";
    if (!object) {
        out += "null\n";
        return;
    }
    switch (object->hostKind()) {
    case QKObject::String:
        out += "string ";
        quoted(out, static_cast<const QKString*>(object)->getChar());
        out += '\n';
        break;
    case QKObject::List: {
        const auto* list = static_cast<const QKListOb*>(object);
        std::string items;
        int count = 0;
        list->visitEntries([&](const QKObject* entry) {
            ++count;
            items += deeper;
            render(items, deeper, entry);
        });
        out += "list " + std::to_string(count) + '\n' + items;
        break;
    }
    case QKObject::Map: {
        const auto* map = static_cast<const QKHashTableStr*>(object);
        out += "map " + std::to_string(map->entryCount()) + '\n';
        map->visitSorted([&](const char* key, const QKObject* value) {
            out += deeper;
            quoted(out, key);
            out += " = ";
            render(out, deeper, value);
        });
        break;
    }
    case QKObject::Tree: {
        const auto* node = static_cast<const QKTreeNode*>(object);
        int children = 0;
        for (const QKTreeNode* child = node->firstChild(); child; child = child->nextSibling()) ++children;
        out += "tree ";
        quoted(out, node->nameText());
        out += ' ' + std::to_string(children) + '\n';
        const auto* wrap = dynamic_cast<const QKTreeNodeWrap*>(node);
        if (wrap && wrap->wrapped()) {
            out += deeper + "object = ";
            render(out, deeper, wrap->wrapped());
        }
        for (const QKTreeNode* child = node->firstChild(); child; child = child->nextSibling()) {
            out += deeper;
            render(out, deeper, child);
        }
        break;
    }
    case QKObject::Table: {
        const auto* table = static_cast<const QVTableEx*>(object);
        out += "table " + std::to_string(table->rows()) + " x " + std::to_string(table->cols()) + " header "
               + std::to_string(table->headerRows()) + " x " + std::to_string(table->headerCols()) + '\n';
        table->visitCells([&](unsigned long row, unsigned long col, const char* text) {
            out += deeper + '(' + std::to_string(row) + ',' + std::to_string(col) + ") ";
            quoted(out, text);
            out += '\n';
        });
        break;
    }
    case QKObject::Plain: out += "object\n"; break;
    }
}

}  // namespace

std::string hostText(const QKObject* object)
{
    std::string out;
    render(out, "", object);
    return out;
}
