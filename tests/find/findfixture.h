#pragma once

#include "grid/gridmodel.h"

#include <QByteArray>

#include <memory>

namespace tabulo::test {

// A small ledger-like grid: four heading rows, two fixed columns, data rows 4 to 10.
//   4  4000  |10|  Alpha            one           10
//   5  ZETA0       beta             Crème brûlée  20
//   6  4000        xxABCxx                        30
//   7  4001                                          (text in column 0 only)
//   8  4002        gamma            Straße        -40
//   9  4003        hidden row text
//  10  4004        last             ALPHA         50
inline std::unique_ptr<GridModel> makeFindGrid()
{
    auto grid = std::make_unique<GridModel>();
    grid->loadDelimitedBytes(QByteArray("Ledger,,,,\n"
                                        "NLDETAIL,,,,\n"
                                        ",,,,\n"
                                        "Code,Columns,Description,Notes,Amount\n"
                                        "4000,|10|,Alpha,one,10\n"
                                        "ZETA0,,beta,Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                                        "e,20\n"
                                        "4000,,xxABCxx,,30\n"
                                        "4001,,,,\n"
                                        "4002,,gamma,Stra\xc3\x9f"
                                        "e,-40\n"
                                        "4003,,hidden row text,,\n"
                                        "4004,,last,ALPHA,50\n"));
    grid->setRows(grid->Rows() - 1);
    grid->setFixedRowCount(4);
    grid->setFixedColCount(2);
    return grid;
}

} // namespace tabulo::test
