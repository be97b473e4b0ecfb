/*
 * Plays the part of the window that a ledger load reports to, and keeps what it is told in public
 * fields for tests to compare. The host hands out its own progress bar by pointer, so values set
 * during a load end up in bar and can be read after the load has returned.
 */
#pragma once

#include "grid/gridmodel.h"
#include "reports/reportshost.h"

#include <QList>
#include <QStringList>

namespace tabulo::test {

class RecordingProgress final : public ProgressSink
{
public:
    void open(int maximum) override
    {
        isOpen = true;
        max = maximum;
        // A new opening starts the value again at 0, while the count of updates runs on.
        current = 0;
    }
    void setValue(int v) override
    {
        current = v;
        ++updates;
    }
    int value() const override { return current; }
    void close() override { isOpen = false; }
    bool isOpen = false;
    int max = -1;
    int current = 0;
    int updates = 0;
};

class RecordingHost final : public reports::ReportsHost
{
public:
    void selectPage(int page) override { pages << page; }
    void processPendingEvents() override { ++eventRounds; }
    void setWaitCaption(const QString &caption) override { captions << caption; }
    ProgressSink *progress() override { return &bar; }
    void setRemoveFilterItemsEnabled(bool enabled) override { removeItemsEnabled = enabled; }
    void levelGridColoured(GridModel &grid) override { coloured << grid.Name(); }
    void levelGridBuilt(GridModel &) override {}

    QList<int> pages;
    int eventRounds = 0;
    QStringList captions;
    RecordingProgress bar;
    bool removeItemsEnabled = true;
    QStringList coloured;
};

} // namespace tabulo::test
