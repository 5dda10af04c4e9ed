#pragma once

#include <qkhost/QKTableEx.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

// Cells in an ordered map; the row count is one more than the highest row stored, the
// column count likewise until storeColCount sets it (dropping the cells beyond).
class QVTableEx : public QKTableEx {
public:
    QVTableEx();
    ~QVTableEx() override;

    unsigned long cellCount() const override;
    void setHeaderRows(unsigned long count) override;
    void setHeaderCols(unsigned long count) override;
    void storeValueRowCol(unsigned long row, unsigned long col, char* text) override;
    unsigned long getColCount() override;
    void storeColCount(unsigned long count) override;

    // This host's own read access.
    unsigned long rows() const;
    unsigned long cols() const;
    unsigned long headerRows() const;
    unsigned long headerCols() const;
    void visitCells(
        const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit) const;

private:
    std::map<std::pair<unsigned long, unsigned long>, std::string> mCells;
    unsigned long mRows = 0, mCols = 0, mHeaderRows = 0, mHeaderCols = 0;
};
