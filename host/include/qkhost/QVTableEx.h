#pragma once

#include <qkhost/QKTableEx.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The table, stored sparsely: only the stored cells take memory, so a cell at row or
// column 4294967295 costs what any other cell costs. Cells stored in order (by row, then
// column), as tables mostly come, go to the end of one array; a cell stored before the
// last one, to a map beside it. Texts are copied into blocks that never move, so a text
// read stays valid until its cell is stored again or dropped, or the table goes; a block
// goes as soon as every text in it has been replaced or dropped (the block that new
// texts go to is reused from its start instead), so that storing over the same cells or
// cutting the table gives their room back. The column count is one more than
// the highest stored column until storeColCount(n) makes the table n columns wide (cells
// in columns n and above are dropped, and a later store beyond n widens it again); rows
// likewise with storeRowCount. Where unsigned long has 32 bits (Windows, 32-bit and 64-bit
// alike; see vavezova/vavezova_c.h on what differs by width), a cell at row or column
// 4294967295 makes the count 4294967295, the largest it can hold.
class QVTableEx : public QKTableEx {
public:
    QVTableEx();

    void setHeaderRows(unsigned long count) override;
    void setHeaderCols(unsigned long count) override;
    void storeValueRowCol(unsigned long row, unsigned long col, char* text) override;
    unsigned long getColCount() override;
    void storeColCount(unsigned long count) override;
    // The number of rows; setting it drops the cells beyond it.
    void storeRowCount(unsigned long count);

private:
    friend class ReadingExtension;

    // Read access, through the reading extension.
    unsigned long getHeaderRows() const;
    unsigned long getHeaderCols() const;
    // The text of the cell at (row, col), or null when no cell is stored there.
    const char* getValueRowCol(unsigned long row, unsigned long col) const;
    unsigned long getRowCount() const;
    // Calls visit for each stored cell, by row and then by column.
    void visitCells(
        const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit) const;

    using Key = std::pair<unsigned long, unsigned long>;
    struct Cell {
        Key key;
        const char* text;
    };

    // A block of texts, and how many of the texts copied into it are still held.
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        size_t held = 0;
    };

    // A new block of size bytes.
    Block& addBlock(size_t size);
    // A copy of text in the blocks.
    const char* copyText(const char* text);
    // Gives back the copy that a cell held; its block goes with its last text.
    void release(const char* copy);
    // The cell in order at key, or null.
    Cell* orderedCell(const Key& key);
    const Cell* orderedCell(const Key& key) const;

    std::vector<Cell> mOrdered;              // ascending keys
    std::map<Key, const char*> mOutOfOrder;  // keys that none of mOrdered has
    std::map<const char*, Block> mBlocks;    // by where each starts
    Block* mCurrent = nullptr;               // the block that small texts go to
    char* mFree = nullptr;                   // the room left in it
    size_t mFreeSize = 0;
    size_t mNextBlockSize = 256;
    unsigned long mHeaderRows = 0;
    unsigned long mHeaderCols = 0;
    unsigned long mRowCount = 0;
    unsigned long mColCount = 0;
};
