#include <qkhost/QVTableEx.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The count that holds number: one more, except for the largest number, which a 32-bit
// unsigned long (Windows) cannot count past; the count then stops there.
unsigned long countHolding(unsigned long number)
{
    return number == std::numeric_limits<unsigned long>::max() ? number : number + 1;
}

// Orders a cell before a key, for the searches of the ordered cells.
template <class Cell, class Key>
bool cellBefore(const Cell& cell, const Key& key)
{
    return cell.key < key;
}

// Blocks of texts grow from 256 bytes to this, so that a small table takes little.
constexpr size_t kLargestBlock = 64 * 1024;

}  // namespace

QVTableEx::QVTableEx() = default;

void QVTableEx::setHeaderRows(unsigned long count) { mHeaderRows = count; }
void QVTableEx::setHeaderCols(unsigned long count) { mHeaderCols = count; }
unsigned long QVTableEx::getHeaderRows() const { return mHeaderRows; }
unsigned long QVTableEx::getHeaderCols() const { return mHeaderCols; }

char* QVTableEx::addBlock(size_t size)
{
    // Made before the list grows, so that a failure there frees it.
    std::unique_ptr<char[]> block(new char[size]);
    mBlocks.push_back(std::move(block));
    return mBlocks.back().get();
}

const char* QVTableEx::copyText(const char* text)
{
    if (!text || !*text) return "";
    const size_t size = std::strlen(text) + 1;
    char* copy = nullptr;
    if (size > kLargestBlock / 4) {
        // A long text takes a block of its own; the small-text block stays in use.
        copy = addBlock(size);
    } else {
        if (mFreeSize < size) {
            // The blocks double up to kLargestBlock, and each holds the text it is made for.
            while (mNextBlockSize < size) mNextBlockSize = std::min(2 * mNextBlockSize, kLargestBlock);
            mFree = addBlock(mNextBlockSize);
            mFreeSize = mNextBlockSize;
            mNextBlockSize = std::min(2 * mNextBlockSize, kLargestBlock);
        }
        copy = mFree;
        mFree += size;
        mFreeSize -= size;
    }
    std::memcpy(copy, text, size);
    return copy;
}

const QVTableEx::Cell* QVTableEx::orderedCell(const Key& key) const
{
    const auto found = std::lower_bound(mOrdered.begin(), mOrdered.end(), key, cellBefore<Cell, Key>);
    return found != mOrdered.end() && found->key == key ? &*found : nullptr;
}

QVTableEx::Cell* QVTableEx::orderedCell(const Key& key)
{
    return const_cast<Cell*>(static_cast<const QVTableEx&>(*this).orderedCell(key));
}

void QVTableEx::storeValueRowCol(unsigned long row, unsigned long col, char* text)
{
    const Key key{row, col};
    const char* copy = copyText(text);
    if (mOrdered.empty() || mOrdered.back().key < key) {
        // A count that dropped ordered cells may have left an out-of-order one past the last.
        if (!mOutOfOrder.empty()) mOutOfOrder.erase(key);
        mOrdered.push_back({key, copy});
    } else if (Cell* cell = orderedCell(key)) {
        cell->text = copy;
    } else {
        mOutOfOrder[key] = copy;
    }
    mRowCount = std::max(mRowCount, countHolding(row));
    mColCount = std::max(mColCount, countHolding(col));
}

const char* QVTableEx::getValueRowCol(unsigned long row, unsigned long col) const
{
    const Key key{row, col};
    if (const Cell* cell = orderedCell(key)) return cell->text;
    const auto found = mOutOfOrder.find(key);
    return found == mOutOfOrder.end() ? nullptr : found->second;
}

unsigned long QVTableEx::getColCount() { return mColCount; }

void QVTableEx::storeColCount(unsigned long count)
{
    mOrdered.erase(std::remove_if(mOrdered.begin(), mOrdered.end(),
                                  [count](const Cell& cell) { return cell.key.second >= count; }),
                   mOrdered.end());
    for (auto cell = mOutOfOrder.begin(); cell != mOutOfOrder.end();)
        cell = cell->first.second >= count ? mOutOfOrder.erase(cell) : std::next(cell);
    mColCount = count;
}

unsigned long QVTableEx::getRowCount() const { return mRowCount; }

void QVTableEx::storeRowCount(unsigned long count)
{
    const Key first{count, 0};
    mOrdered.erase(std::lower_bound(mOrdered.begin(), mOrdered.end(), first, cellBefore<Cell, Key>),
                   mOrdered.end());
    mOutOfOrder.erase(mOutOfOrder.lower_bound(first), mOutOfOrder.end());
    mRowCount = count;
}

void QVTableEx::visitCells(
    const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit) const
{
    // The two in one order of keys.
    auto ordered = mOrdered.begin();
    auto other = mOutOfOrder.begin();
    while (ordered != mOrdered.end() || other != mOutOfOrder.end()) {
        if (other == mOutOfOrder.end() || (ordered != mOrdered.end() && ordered->key < other->first)) {
            visit(ordered->key.first, ordered->key.second, ordered->text);
            ++ordered;
        } else {
            visit(other->first.first, other->first.second, other->second);
            ++other;
        }
    }
}
