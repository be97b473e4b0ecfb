/*
 * Stands in for the window that loads ledgers: it notes what a load asks of it, so that tests can
 * check the calls afterwards.
 */
#pragma once

#include "grid/gridmodel.h"
#include "reports/reportshost.h"

#include <QList>
#include <QStringList>

namespace tabulo::test {

class RecordingHost final : public reports::ReportsHost
{
public:
    void selectPage(int page) override { pages << page; }
    void processPendingEvents() override { ++eventRounds; }
    void setWaitCaption(const QString &caption) override { captions << caption; }
    void setRemoveFilterItemsEnabled(bool enabled) override { removeItemsEnabled = enabled; }
    void levelGridColoured(GridModel &grid) override { coloured << grid.Name(); }
    void levelGridBuilt(GridModel &) override {}

    QList<int> pages;
    int eventRounds = 0;
    QStringList captions;
    // Starts as true, so that a test can see a load switch it off.
    bool removeItemsEnabled = true;
    QStringList coloured;
};

} // namespace tabulo::test
