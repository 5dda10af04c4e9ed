#pragma once

#include <qkhost/QKObject.h>

class QKTableEx : public QKObject {
public:
    virtual unsigned long cellCount() const = 0;
    Kind hostKind() const override;

    virtual void setHeaderRows(unsigned long count) = 0;
    virtual void setHeaderCols(unsigned long count) = 0;
    virtual void storeValueRowCol(unsigned long row, unsigned long col, char* text) = 0;
    virtual unsigned long getColCount() = 0;
    virtual void storeColCount(unsigned long count) = 0;
};
