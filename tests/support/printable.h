#pragma once

#include "grid/gridmodel.h"

#include <QByteArray>
#include <QtTest>

// Readable failures for the program's own types: QCOMPARE finds these by argument-
// dependent lookup and prints the values it compared.
namespace tabulo {

inline char *toString(const CellRange &range)
{
    const QByteArray text = "rows " + QByteArray::number(range.row1) + ".." +
                            QByteArray::number(range.row2) + ", cols " +
                            QByteArray::number(range.col1) + ".." + QByteArray::number(range.col2);
    return qstrdup(text.constData());
}

} // namespace tabulo
