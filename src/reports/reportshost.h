#pragma once

#include <QString>

namespace tabulo {
class GridModel;
}

namespace tabulo::reports {

// The pages of the analysis window's tab control, by index. Pages 7 and 9 exist and are
// never shown.
namespace Page {
constexpr int Setup = 0; // empty
constexpr int Level1 = 1;
constexpr int Level2 = 2;
constexpr int Ledger = 3;
constexpr int LineLevel = 4; // an empty frame, reachable only in developer mode
constexpr int ReportData = 5;
constexpr int Wait = 6;
constexpr int Level12 = 8;
} // namespace Page

// The caption of the waiting page after a load that showed nothing: that nothing
// could be shown, and on a line of its own why.
inline QString nothingShownCaption(const QString &why)
{
    return QStringLiteral("Nothing could be shown.\n") + why;
}

// What the loaders need from the analysis window: its pages, one round of pending
// window events, the caption of the waiting label and the pop-up menu. The window
// implements it; tests record it. (The progress window is the long work's: the ledger
// load opens its bar through text/checkpoint.h.)
class ReportsHost
{
public:
    virtual ~ReportsHost() = default;
    // Makes a page of the tab control current.
    virtual void selectPage(int page) = 0;
    // Lets the window system process the pending events once.
    virtual void processPendingEvents() = 0;
    // Sets the caption of the label `wait` on the waiting page.
    virtual void setWaitCaption(const QString &caption) = 0;
    // Enables or disables the pop-up menu items "Remove All Filters" and
    // "Remove Last Filter".
    virtual void setRemoveFilterItemsEnabled(bool enabled) = 0;
    // A level grid has been coloured: the window chooses the pop-up menu's sort items
    // for it (see hasSectionRows).
    virtual void levelGridColoured(GridModel &grid) = 0;
    // A level grid holds its new lines, before its page is shown: the window puts the
    // grid's cursor where the user starts.
    virtual void levelGridBuilt(GridModel &grid) = 0;
};

// A host that does nothing: for headless use (benchmarks, tools).
class NullReportsHost final : public ReportsHost
{
public:
    void selectPage(int) override {}
    void processPendingEvents() override {}
    void setWaitCaption(const QString &) override {}
    void setRemoveFilterItemsEnabled(bool) override {}
    void levelGridColoured(GridModel &) override {}
    void levelGridBuilt(GridModel &) override {}
};

} // namespace tabulo::reports
