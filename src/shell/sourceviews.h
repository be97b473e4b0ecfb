#pragma once

#include "audit/source.h"
#include "filtering/keptsteps.h"

#include <QLabel>
#include <QTextBrowser>

#include <vector>

class QSplitter;

namespace tabulo {

class GridModel;

// A strip above a grid that says where its view comes from: the verdict (the tie-out,
// or the casting) on its first line, under it, once some lines are hidden, the line that
// reconciles the view, then the trail. Each line keeps to one
// line of the strip: a trail too long collapses its code list, any line still too long
// is cut short; the tooltip and the copy (the context menu, Ctrl+C) give every word.
// The columns a verdict names can be links.
class SourceStrip final : public QLabel
{
    Q_OBJECT

public:
    enum class Verdict {
        None,   // plain words, no verdict
        Good,   // ties out, casts: a tick
        Bad,    // differs: in red
        Unknown // cannot tie out or cast: the reason, marked
    };
    // A part of the verdict line that names something to go to.
    struct Link
    {
        qsizetype start = 0;
        qsizetype length = 0;
        int target = -1;
    };
    explicit SourceStrip(const QString &name, QWidget *parent = nullptr);
    SourceStrip(const SourceStrip &) = delete;
    SourceStrip &operator=(const SourceStrip &) = delete;

    // details: lines that only the tooltip and the copy give (every relation tried).
    void showSource(const audit::Trail &trail, const QString &verdictLine, Verdict verdict,
                    std::vector<Link> links = {}, const QString &reconciliation = QString(),
                    const QStringList &details = QStringList());
    Verdict verdict() const { return m_verdict; }
    // The verdict, the reconciliation, the whole trail and the details as plain text, as
    // the copy gives them.
    QString plainText() const { return m_plain; }
    // The verdict with its mark, and the whole trail, as a screen reader reads them.
    QString verdictText() const;
    QString trailText() const { return m_trail.whole(); }
    // The lines as the strip shows them now, as plain text.
    QStringList shownLines() const { return m_shown; }
    // Copies the plain text to the clipboard.
    void copyAll() const;
    // Where a link's words are shown, in the strip's coordinates; empty when the link
    // is not shown.
    QRect linkRect(int target) const;

Q_SIGNALS:
    void linkChosen(int target);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void render();

    audit::Trail m_trail;
    QString m_verdictLine;
    QString m_reconciliation;
    std::vector<Link> m_links;
    QString m_plain;
    QStringList m_shown;
    Verdict m_verdict = Verdict::None;
};

// The ledger's filter steps beside its grid: each step in the caption's words with the
// lines it kept and removed and the amounts kept and removed in each marked column,
// then, greyed, the steps kept from going back. A click on an earlier step asks for the ledger to
// go back to it, a click on a kept step for the kept steps up to it to be applied again. Its text
// can be selected and copied.
class FilterStepsPanel final : public QTextBrowser
{
    Q_OBJECT

public:
    explicit FilterStepsPanel(QWidget *parent = nullptr);
    FilterStepsPanel(const FilterStepsPanel &) = delete;
    FilterStepsPanel &operator=(const FilterStepsPanel &) = delete;

    void showSteps(const audit::LedgerSource &source,
                   const std::vector<audit::FilterStep> &kept = {});
    // Where the words of a step that can be chosen are shown, in viewport coordinates;
    // an empty rectangle for the last step shown and for a step not listed.
    QRect stepRect(int index) const;
    // The step chosen with the arrow keys, which Enter goes back to; -1 for none.
    int currentStep() const { return m_current; }
    // The width that shows the longest line of the steps unwrapped, frame and scroll
    // bar included.
    int fittingWidth() const;

Q_SIGNALS:
    void stepChosen(int index);

protected:
    // Up and Down go from one step that can be chosen to the next, Enter chooses it.
    void keyPressEvent(QKeyEvent *event) override;
    // Tab leaves the panel rather than stepping through its links.
    bool focusNextPrevChild(bool next) override;
    // The focus shows as a frame, as on the strips.
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void markStep(int index);

    std::vector<int> m_choosable; // the steps that can be gone back to, in order
    int m_current = -1;
};

// What the analysis window shows of where its ledger and Level 2 pages come from: the
// two strips and the steps panel, over the audit library's records, which the window's
// loads, drills and filter applications keep up to date through the calls below.
class SourceViews final : public QObject
{
    Q_OBJECT

public:
    explicit SourceViews(QObject *parent = nullptr);
    SourceViews(const SourceViews &) = delete;
    SourceViews &operator=(const SourceViews &) = delete;

    // The page around the ledger and its totals: the strip above, the panel beside.
    QWidget *ledgerPage(QWidget *ledgerAndTotals);
    // The page around the Level 2 grid: the strip above.
    QWidget *level2Page(QWidget *level2View);

    SourceStrip *ledgerStrip() const { return m_ledgerStrip; }
    SourceStrip *level2Strip() const { return m_level2Strip; }
    FilterStepsPanel *stepsPanel() const { return m_panel; }
    const audit::LedgerSource &ledger() const { return m_ledger; }
    const audit::Level2Source &level2() const { return m_level2; }

    // ---- what the window tells ----
    void drillStarting(const GridModel &report, const QString &groupKey, const QString &drillCodes,
                       const QString &ledgerPeriodFilter);
    void drillFinished() { m_ledger.drillFinished(); }
    void ledgerLoaded(const GridModel &ledger, const QString &totalColumns, const QString &path,
                      const QString &drillCodes, const QString &reportType,
                      audit::TiedRelations *memory);
    void level2Built(const GridModel &report, const GridModel &level2, const QString &groupTitle);
    void stepApplied(const filtering::StepReport &report);
    // The steps kept from going back; the window's filter steps follow it.
    filtering::KeptSteps &keptSteps() { return m_kept; }
    std::vector<int> tallyColumns(const GridModel &ledger) const
    {
        return m_ledger.tallyColumns(ledger);
    }
    // The strips and the panel take the grids' font size.
    void setPointSize(double points);

    // The panel, as the View menu shows or hides it; the choice is remembered in the
    // program's settings.
    bool stepsPanelShown() const { return m_panelShown; }
    void setStepsPanelShown(bool shown);
    static bool stepsPanelSetting();
    static void setStepsPanelSetting(bool shown);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The rows that print and export add for the grid of a page: the ledger (3) and
    // Level 2 (2) have them, once there is something to say. The account marks their
    // headings and amounts for the export.
    audit::SourceRows rowsFor(int page) const { return accountFor(page).rows(); }
    audit::SourceAccount accountFor(int page) const;
    // The account print adds: on the ledger the lines shown (a heading) and the total of
    // each marked column that prints come first, its numbers as the printed table writes
    // them.
    audit::SourceAccount printAccountFor(int page, const GridModel &grid,
                                         const QString &printBraces) const;

Q_SIGNALS:
    void stepChosen(int index);
    // A column named in Level 2's casting was clicked: its Level 2 grid column.
    void castColumnChosen(int column);

private:
    void showLedger();
    void showSteps();
    void showLedgerStrip();
    // The panel's width made to fit its longest line, within a third of the page,
    // unless the user has sized it since the ledger was loaded.
    void fitPanel(bool opening);

    audit::LedgerSource m_ledger;
    audit::Level2Source m_level2;
    SourceStrip *m_ledgerStrip = nullptr;
    SourceStrip *m_level2Strip = nullptr;
    FilterStepsPanel *m_panel = nullptr;
    QSplitter *m_splitter = nullptr;
    filtering::KeptSteps m_kept;
    bool m_panelShown = true;
    bool m_panelSizedByUser = false;
    bool m_panelFitPending = false; // loaded while the page was not laid out
};

} // namespace tabulo
