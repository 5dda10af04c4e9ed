#include <qkhost/QVTableEx.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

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

QVTableEx::Block& QVTableEx::addBlock(size_t size)
{
    // Made before the map grows, so that a failure there frees it.
    std::unique_ptr<char[]> bytes(new char[size]);
    const char* start = bytes.get();
    Block& block = mBlocks[start];
    block.bytes = std::move(bytes);
    block.size = size;
    return block;
}

const char* QVTableEx::copyText(const char* text)
{
    if (!text || !*text) return "";
    const size_t size = std::strlen(text) + 1;
    char* copy = nullptr;
    if (size > kLargestBlock / 4) {
        // A long text takes a block of its own; the small-text block stays in use.
        Block& block = addBlock(size);
        block.held = 1;
        copy = block.bytes.get();
    } else {
        if (mFreeSize < size) {
            // The blocks double up to kLargestBlock, and each holds the text it is made for.
            while (mNextBlockSize < size) mNextBlockSize = std::min(2 * mNextBlockSize, kLargestBlock);
            Block* const left = mCurrent;
            mCurrent = &addBlock(mNextBlockSize);
            // A block left with no text held (every one given back) goes now.
            if (left && left->held == 0) mBlocks.erase(left->bytes.get());
            mFree = mCurrent->bytes.get();
            mFreeSize = mNextBlockSize;
            mNextBlockSize = std::min(2 * mNextBlockSize, kLargestBlock);
        }
        copy = mFree;
        mFree += size;
        mFreeSize -= size;
        ++mCurrent->held;
    }
    std::memcpy(copy, text, size);
    return copy;
}

void QVTableEx::release(const char* copy)
{
    if (!*copy) return;  // the empty text, which no block holds
    auto block = std::prev(mBlocks.upper_bound(copy));
    if (--block->second.held > 0) return;
    if (&block->second == mCurrent) {
        mFree = mCurrent->bytes.get();
        mFreeSize = mCurrent->size;
    } else {
        mBlocks.erase(block);
    }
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
    // Copied first: text may be the cell's own, which the store gives back.
    const char* copy = copyText(text);
    const char* replaced = nullptr;
    try {
        if (mOrdered.empty() || mOrdered.back().key < key) {
            mOrdered.push_back({key, copy});
            // A count that dropped ordered cells may have left an out-of-order one past the last.
            const auto other = mOutOfOrder.empty() ? mOutOfOrder.end() : mOutOfOrder.find(key);
            if (other != mOutOfOrder.end()) {
                replaced = other->second;
                mOutOfOrder.erase(other);
            }
        } else if (Cell* cell = orderedCell(key)) {
            replaced = std::exchange(cell->text, copy);
        } else {
            const auto stored = mOutOfOrder.emplace(key, copy);
            if (!stored.second) replaced = std::exchange(stored.first->second, copy);
        }
    } catch (...) {
        release(copy);
        throw;
    }
    if (replaced) release(replaced);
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
    const auto dropped = [count](const Key& key) { return key.second >= count; };
    for (const Cell& cell : mOrdered)
        if (dropped(cell.key)) release(cell.text);
    mOrdered.erase(
        std::remove_if(mOrdered.begin(), mOrdered.end(), [&](const Cell& cell) { return dropped(cell.key); }),
        mOrdered.end());
    for (auto cell = mOutOfOrder.begin(); cell != mOutOfOrder.end();) {
        if (!dropped(cell->first)) {
            ++cell;
            continue;
        }
        release(cell->second);
        cell = mOutOfOrder.erase(cell);
    }
    mColCount = count;
}

unsigned long QVTableEx::getRowCount() const { return mRowCount; }

void QVTableEx::storeRowCount(unsigned long count)
{
    const Key first{count, 0};
    const auto ordered = std::lower_bound(mOrdered.begin(), mOrdered.end(), first, cellBefore<Cell, Key>);
    for (auto cell = ordered; cell != mOrdered.end(); ++cell) release(cell->text);
    mOrdered.erase(ordered, mOrdered.end());
    const auto other = mOutOfOrder.lower_bound(first);
    for (auto cell = other; cell != mOutOfOrder.end(); ++cell) release(cell->second);
    mOutOfOrder.erase(other, mOutOfOrder.end());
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
