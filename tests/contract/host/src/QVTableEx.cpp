#include <qkhost/QVTableEx.h>

QKObject::Kind QKTableEx::hostKind() const { return Table; }

QVTableEx::QVTableEx() = default;
QVTableEx::~QVTableEx() = default;

unsigned long QVTableEx::cellCount() const { return static_cast<unsigned long>(mCells.size()); }
void QVTableEx::setHeaderRows(unsigned long count) { mHeaderRows = count; }
void QVTableEx::setHeaderCols(unsigned long count) { mHeaderCols = count; }

void QVTableEx::storeValueRowCol(unsigned long row, unsigned long col, char* text)
{
    mCells[{row, col}] = text ? text : "";
    if (row >= mRows) mRows = row + 1;
    if (col >= mCols) mCols = col + 1;
}

unsigned long QVTableEx::getColCount() { return mCols; }

void QVTableEx::storeColCount(unsigned long count)
{
    for (auto cell = mCells.begin(); cell != mCells.end();)
        cell = cell->first.second >= count ? mCells.erase(cell) : std::next(cell);
    mCols = count;
}

unsigned long QVTableEx::rows() const { return mRows; }
unsigned long QVTableEx::cols() const { return mCols; }
unsigned long QVTableEx::headerRows() const { return mHeaderRows; }
unsigned long QVTableEx::headerCols() const { return mHeaderCols; }

void QVTableEx::visitCells(
    const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit) const
{
    for (const auto& cell : mCells) visit(cell.first.first, cell.first.second, cell.second.c_str());
}
