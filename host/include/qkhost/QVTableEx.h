#pragma once

#include <qkhost/QKTableEx.h>

#include <map>
#include <string>
#include <utility>

// The table, stored sparsely: only the stored cells take memory, so a cell at row or
// column 4294967295 costs what any other cell costs. The column count is one more than
// the highest stored column until storeColCount(n) makes the table n columns wide (cells
// in columns n and above are dropped, and a later store beyond n widens it again); rows
// likewise with storeRowCount. Where unsigned long has 32 bits (Windows), a cell at row or
// column 4294967295 makes the count 4294967295, the largest it can hold.
class QVTableEx : public QKTableEx {
public:
    QVTableEx() = default;

    void setHeaderRows(unsigned long count) override;
    void setHeaderCols(unsigned long count) override;
    unsigned long getHeaderRows() const override;
    unsigned long getHeaderCols() const override;

    void storeValueRowCol(unsigned long row, unsigned long col, const char* text) override;
    const char* getValueRowCol(unsigned long row, unsigned long col) const override;

    unsigned long getColCount() const override;
    void storeColCount(unsigned long count) override;
    unsigned long getRowCount() const override;
    void storeRowCount(unsigned long count) override;

    void visitCells(const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit)
        const override;

private:
    std::map<std::pair<unsigned long, unsigned long>, std::string> mCells;
    unsigned long mHeaderRows = 0;
    unsigned long mHeaderCols = 0;
    unsigned long mRowCount = 0;
    unsigned long mColCount = 0;
};
