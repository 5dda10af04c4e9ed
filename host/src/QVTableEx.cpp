#include <qkhost/QVTableEx.h>

#include <algorithm>
#include <limits>

namespace {

// The count that holds number: one more, except for the largest number, which a 32-bit
// unsigned long (Windows) cannot count past; the count then stops there.
unsigned long countHolding(unsigned long number)
{
    return number == std::numeric_limits<unsigned long>::max() ? number : number + 1;
}

}  // namespace

void QVTableEx::setHeaderRows(unsigned long count) { mHeaderRows = count; }
void QVTableEx::setHeaderCols(unsigned long count) { mHeaderCols = count; }
unsigned long QVTableEx::getHeaderRows() const { return mHeaderRows; }
unsigned long QVTableEx::getHeaderCols() const { return mHeaderCols; }

void QVTableEx::storeValueRowCol(unsigned long row, unsigned long col, const char* text)
{
    const std::pair<unsigned long, unsigned long> key{row, col};
    // Cells mostly come in order; appending after the last one then costs no search.
    if (mCells.empty() || mCells.rbegin()->first < key)
        mCells.emplace_hint(mCells.end(), key, text ? text : "");
    else
        mCells[key] = text ? text : "";
    mRowCount = std::max(mRowCount, countHolding(row));
    mColCount = std::max(mColCount, countHolding(col));
}

const char* QVTableEx::getValueRowCol(unsigned long row, unsigned long col) const
{
    const auto found = mCells.find({row, col});
    return found == mCells.end() ? nullptr : found->second.c_str();
}

unsigned long QVTableEx::getColCount() const { return mColCount; }

void QVTableEx::storeColCount(unsigned long count)
{
    for (auto cell = mCells.begin(); cell != mCells.end();)
        cell = cell->first.second >= count ? mCells.erase(cell) : std::next(cell);
    mColCount = count;
}

unsigned long QVTableEx::getRowCount() const { return mRowCount; }

void QVTableEx::storeRowCount(unsigned long count)
{
    mCells.erase(mCells.lower_bound({count, 0}), mCells.end());
    mRowCount = count;
}

void QVTableEx::visitCells(
    const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit) const
{
    for (const auto& cell : mCells) visit(cell.first.first, cell.first.second, cell.second.c_str());
}
