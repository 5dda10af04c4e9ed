/*
 * Builds host objects from the scanner's events with a stack of frames, one for each open element
 * that matters, while elements of no interest are only counted until they end. A start event
 * chooses by the top frame's role whether to push a frame or skip; text goes to the top frame if
 * it wants any. An end event finishes the top frame, pops it and delivers its object to the frame
 * below, or makes it the result when none is left. The key and mark stacks grow and shrink with
 * the open maps and tables, so their last entries belong to the innermost ones. finish is called
 * once the parse is over.
 */
#include "soap/events/PayloadBuilder.h"

#include "soap/rules/HandOver.h"
#include "soap/rules/HostArgument.h"
#include "soap/rules/PayloadAssembly.h"

#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace {

// The value returned is borrowed from the attribute list, and null when no attribute has that
// name.
template <std::size_t N>
const XMLCh* attributeValue(const RefVectorOf<XMLAttr>& attributes, XMLSize_t count, const XMLCh (&name)[N])
{
    for (XMLSize_t i = 0; i < count; ++i) {
        const XMLAttr* attribute = attributes.elementAt(i);
        if (payload::is(attribute->getName(), name)) return attribute->getValue();
    }
    return nullptr;
}

template <std::size_t N>
int32_t attributeNumber(const RefVectorOf<XMLAttr>& attributes, XMLSize_t count, const XMLCh (&name)[N])
{
    return payload::readNumber(attributeValue(attributes, count, name));
}

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

PayloadBuilder::PayloadBuilder() { mFrames.reserve(32); }

PayloadBuilder::~PayloadBuilder() = default;

// Adding a frame may move the others, so a Frame reference taken before a push must not be used
// after it.
void PayloadBuilder::push(Role role, int depth, bool wantsText)
{
    mFrames.emplace_back(role, depth);
    mFrames.back().wantsText = wantsText;
}

// Does nothing unless the top frame has an open text, so it can be called at every boundary.
// LocalTextStack allows one open text at a time, hence the call before any child can open its own.
void PayloadBuilder::closeText()
{
    if (mFrames.empty() || mFrames.back().text != TextState::Open) return;
    mTexts.close();
    mFrames.back().text = TextState::Closed;
}

void PayloadBuilder::textArrived(const XMLCh* chars, XMLSize_t length)
{
    if (mSkipped || mFrames.empty()) return;
    Frame& top = mFrames.back();
    // Only the first run of text counts: for "ab", a comment, then "cd", the comment closes the
    // text and the result is "ab".
    if (!top.wantsText || top.text == TextState::Closed) return;
    if (top.text == TextState::None) {
        top.mark = mTexts.open();
        top.text = TextState::Open;
    }
    mTexts.append(chars, length);
}

void PayloadBuilder::otherNodeArrived()
{
    // Inside a skipped element nothing needs closing, because the start of that element already
    // closed the text around it.
    if (!mSkipped) closeText();
}

// Pushes a frame and returns true, or returns false with nothing pushed when the name is no known
// kind or depth exceeds the limit. After false the caller must skip the element, or its end would
// pop the parent's frame.
bool PayloadBuilder::startObject(const XMLCh* name, const RefVectorOf<XMLAttr>& attributes, XMLSize_t count,
                                 int depth)
{
    if (depth > payload::kMaxDepth) return false;
    const payload::Kind kind = payload::kindOf(name);
    switch (kind) {
    case payload::Kind::None: return false;
    case payload::Kind::List:
        push(Role::Object, depth, false);
        mFrames.back().object = newPayloadList();
        break;
    case payload::Kind::Map:
        push(Role::Object, depth, false);
        mKeys.emplace_back();
        mFrames.back().object = newPayloadMap();
        break;
    case payload::Kind::Table: {
        push(Role::Object, depth, false);
        mMarks.emplace_back();
        Frame& table = mFrames.back();
        // The declared column count waits here until the table ends; row and column frames keep
        // their own position in the same field.
        table.number = attributeNumber(attributes, count, payload::kColsAttribute);
        table.object = newPayloadTable(attributeNumber(attributes, count, payload::kHeaderColsAttribute),
                                       attributeNumber(attributes, count, payload::kHeaderRowsAttribute));
        break;
    }
    case payload::Kind::Tree:
        push(Role::Object, depth, false);
        startTree(attributes, count);
        break;
    // A string has no object yet: it is made in endFrame, when its text is complete.
    case payload::Kind::String: push(Role::Object, depth, true); break;
    }
    mFrames.back().kind = kind;
    return true;
}

void PayloadBuilder::startTree(const RefVectorOf<XMLAttr>& attributes, XMLSize_t count)
{
    auto tree = newPayloadTree();
    QKHashTableStr* attributeMap = nullptr;
    for (XMLSize_t i = 0; i < count; ++i) {
        const XMLAttr* attribute = attributes.elementAt(i);
        const LocalTextStack::Mark name = mTexts.open();
        mTexts.append(attribute->getName(), XMLString::stringLen(attribute->getName()));
        mTexts.close();
        const LocalTextStack::Mark value = mTexts.open();
        mTexts.append(attribute->getValue(), XMLString::stringLen(attribute->getValue()));
        mTexts.close();
        // Both texts are closed before either is read, because opening the second may move the
        // buffer that a pointer to the first would point into. Dropping name also drops value,
        // which lies above it.
        addTreeAttribute(*tree, attributeMap, orEmpty(mTexts.text(name)), orEmpty(mTexts.text(value)));
        mTexts.drop(name);
    }
    mFrames.back().object = std::move(tree);
}

void PayloadBuilder::elementStarted(const XMLCh* name, const RefVectorOf<XMLAttr>& attributes,
                                    XMLSize_t count)
{
    if (mSkipped) {
        ++mSkipped;
        return;
    }
    // Any child ends the text child before it.
    closeText();
    if (mFrames.empty()) {
        // The document element; one of another kind decodes as null.
        if (mRootSeen || !startObject(name, attributes, count, 1)) skipElement();
        mRootSeen = true;
        return;
    }
    Frame& top = mFrames.back();
    const int depth = top.depth;
    switch (top.role) {
    case Role::Object:
        switch (top.kind) {
        case payload::Kind::List:
            // Every element child is an entry, null for one of another kind.
            if (!startObject(name, attributes, count, depth + payload::kListItemDepthStep)) {
                static_cast<QKListOb&>(*top.object).add(nullptr);
                skipElement();
            }
            return;
        case payload::Kind::Map:
            if (payload::is(name, payload::kName))
                push(Role::MapName, depth, true);
            else if (payload::is(name, payload::kValue) && mKeys.back())
                push(Role::MapValue, depth, true);  // a value before any name is not decoded
            else
                skipElement();
            return;
        case payload::Kind::Tree:
            // The depth is tested here because the result of startObject is ignored: a child
            // refused there would not be skipped, and its end would close this tree's frame.
            if (payload::is(name, payload::kTree)
                && depth + payload::kTreeChildDepthStep <= payload::kMaxDepth)
                startObject(name, attributes, count, depth + payload::kTreeChildDepthStep);
            else if (payload::is(name, payload::kObject))
                push(Role::TreeObject, depth, false);
            else
                skipElement();
            return;
        case payload::Kind::Table:
            // Leaving either switch by break leads to the skipElement at the end of the method.
            if (!payload::is(name, payload::kRow)) break;
            push(Role::Row, depth, false);
            mFrames.back().number = attributeNumber(attributes, count, payload::kNumberAttribute);
            return;
        case payload::Kind::String:
        case payload::Kind::None: break;
        }
        break;
    case Role::MapValue:
    case Role::TreeObject: {
        // Only the first element child is read.
        if (top.tookElementChild) break;
        // Set before startObject, whose push may leave top dangling. A first child of unknown kind
        // counts as taken too, so a later sibling does not replace it.
        top.tookElementChild = true;
        const int step =
            top.role == Role::MapValue ? payload::kMapValueDepthStep : payload::kTreeObjectDepthStep;
        if (!startObject(name, attributes, count, depth + step)) skipElement();
        return;
    }
    case Role::Row:
        if (!payload::is(name, payload::kColumn)) break;
        push(Role::Column, depth, true);
        mFrames.back().number = attributeNumber(attributes, count, payload::kNumberAttribute);
        return;
    case Role::Column:
        if (!payload::is(name, payload::kList)) break;
        push(Role::CellList, depth, false);
        return;
    case Role::CellList:
        // Items of another kind, or too deep, give no string and are passed over.
        if (!payload::is(name, payload::kString)
            || depth + payload::kTableCellItemDepthStep > payload::kMaxDepth)
            break;
        push(Role::CellString, depth, true);
        return;
    case Role::MapName:
    case Role::CellString: break;
    }
    skipElement();
}

void PayloadBuilder::elementEnded()
{
    if (mSkipped) {
        --mSkipped;
        return;
    }
    if (!mFrames.empty()) endFrame();
}

// Finishes the top frame in a fixed order: close and read its text, complete its object, drop the
// text, pop the frame, then deliver. Delivery comes last because it takes the new top frame as the
// parent.
void PayloadBuilder::endFrame()
{
    closeText();
    Frame& top = mFrames.back();
    const char* text = top.text == TextState::None ? nullptr : mTexts.text(top.mark);
    std::unique_ptr<QKObject> built;
    switch (top.role) {
    case Role::Object:
        switch (top.kind) {
        case payload::Kind::String: top.object.reset(newPayloadString(text)); break;
        case payload::Kind::Map:
            mapLibraryList(static_cast<QKHashTableStr&>(*top.object));
            mKeys.pop_back();
            break;
        case payload::Kind::Table:
            finishTableColumns(static_cast<QVTableEx&>(*top.object), top.number);
            mMarks.pop_back();
            break;
        case payload::Kind::List:
        case payload::Kind::Tree:
        case payload::Kind::None: break;
        }
        built = std::move(top.object);
        break;
    case Role::MapName: {
        // A repeated name overwrites the key, so the last name before a value is the one used. A
        // name without text gives an empty key, which still lets values through.
        std::unique_ptr<QKString>& key = mKeys.back();
        if (key)
            *key = orEmpty(text);
        else
            key = std::make_unique<QKString>(orEmpty(text));
        break;
    }
    case Role::MapValue:
        // The frame below is the map itself. The object is null when the value had no decodable
        // element child, and text is null when it had no text.
        insertMapValue(static_cast<QKHashTableStr&>(*below().object), *mKeys.back(), std::move(top.object),
                       text);
        break;
    case Role::TreeObject:
        static_cast<QKTreeNodeWrap&>(*below().object).setObject(top.object.release());
        break;
    case Role::Row: break;
    case Role::Column: {
        // The text child decides; without one, the last list's items make the cell.
        auto& table = static_cast<QVTableEx&>(*mFrames[mFrames.size() - 3].object);
        const int32_t row = below().number, col = top.number;
        if (text)
            mMarks.back().storeTextCell(table, row, col, text);
        else if (top.hasListCell)
            table.storeValueRowCol(static_cast<uint32_t>(row), static_cast<uint32_t>(col),
                                   hostArgument(top.cell.c_str()));
        break;
    }
    case Role::CellList:
        // The flag tells a list without strings, which stores an empty cell, from no list at all,
        // which stores nothing. A later list replaces the cell of an earlier one.
        below().hasListCell = true;
        below().cell = std::move(top.cell);
        break;
    case Role::CellString: appendListCellItem(below().cell, orEmpty(text)); break;
    }
    // The mark is set only when a text was opened; dropping at an unset one could cut off texts of
    // the frames below.
    if (top.text != TextState::None) mTexts.drop(top.mark);
    mFrames.pop_back();
    if (built) deliver(std::move(built));
}

void PayloadBuilder::deliver(std::unique_ptr<QKObject> object)
{
    if (mFrames.empty()) {
        mResult = std::move(object);
        return;
    }
    Frame& top = mFrames.back();
    // The object waits in the value's or tree object's frame until that element ends and endFrame
    // passes it on.
    if (top.role != Role::Object) {
        top.object = std::move(object);  // the first element child of a map value or a tree's object
    } else if (top.kind == payload::Kind::List) {
        auto& list = static_cast<QKListOb&>(*top.object);
        handOver(object.release(), [&](QKObject* item) { list.add(item); });
    } else {
        // A tree's child tree.
        addTreeChild(static_cast<QKTreeNodeWrap&>(*top.object),
                     std::unique_ptr<QKTreeNode>(static_cast<QKTreeNodeWrap*>(object.release())));
    }
}

// Ends the frames left open from the innermost outwards, so each partial object still reaches its
// parent and the root becomes the result. The caller owns it; null means that no root object was
// built, and a second call also gives null.
QKObject* PayloadBuilder::finish()
{
    // A text cut short: the open elements end where it stopped.
    mSkipped = 0;
    while (!mFrames.empty()) endFrame();
    return mResult.release();
}
