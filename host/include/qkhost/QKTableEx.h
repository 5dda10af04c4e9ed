#pragma once

#include <qkhost/QKObject.h>

#include <functional>

// A table of text cells addressed by row and column number, with counts of header rows
// and header columns. Not shared between threads: one owner uses it.
class QKTableEx : public QKObject {
public:
    virtual void setHeaderRows(unsigned long count) = 0;
    virtual void setHeaderCols(unsigned long count) = 0;
    virtual unsigned long getHeaderRows() const = 0;
    virtual unsigned long getHeaderCols() const = 0;

    // The cell at (row, col) takes a copy of text (null counts as empty); the table grows
    // to hold it.
    virtual void storeValueRowCol(unsigned long row, unsigned long col, const char* text) = 0;
    // The text of the cell at (row, col), or null when no cell is stored there.
    virtual const char* getValueRowCol(unsigned long row, unsigned long col) const = 0;

    // The number of columns and rows; setting a count drops the cells beyond it.
    virtual unsigned long getColCount() const = 0;
    virtual void storeColCount(unsigned long count) = 0;
    virtual unsigned long getRowCount() const = 0;
    virtual void storeRowCount(unsigned long count) = 0;

    // Calls visit for each stored cell, by row and then by column.
    virtual void visitCells(
        const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit) const = 0;
};
