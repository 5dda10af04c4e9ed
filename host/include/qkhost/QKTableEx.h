#pragma once

#include <qkhost/QKObject.h>

// A table of text cells addressed by row and column number, with counts of header rows
// and header columns. Not shared between threads: one owner uses it.
class QKTableEx : public QKObject {
public:
    virtual void setHeaderRows(unsigned long count) = 0;
    virtual void setHeaderCols(unsigned long count) = 0;

    // The cell at (row, col) takes a copy of text (null counts as empty); the table grows
    // to hold it.
    virtual void storeValueRowCol(unsigned long row, unsigned long col, char* text) = 0;

    // The number of columns; setting it drops the cells beyond it.
    virtual unsigned long getColCount() = 0;
    virtual void storeColCount(unsigned long count) = 0;
};
