#pragma once

#include "audit/source.h"

#include <QLabel>
#include <QTextBrowser>

class QSplitter;

namespace tabulo {

class GridModel;

// A strip above a grid that says where its view comes from: the trail on its first
// line, the verdict (the tie-out, or the casting) on its second. Its text can be
// selected and copied.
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
    explicit SourceStrip(const QString &name, QWidget *parent = nullptr);
    SourceStrip(const SourceStrip &) = delete;
    SourceStrip &operator=(const SourceStrip &) = delete;

    void showSource(const QString &trail, const QString &verdictLine, Verdict verdict);
    Verdict verdict() const { return m_verdict; }
    // The two lines as plain text, as a copy of all of it gives them.
    QString plainText() const { return m_plain; }
    // The lines one by one: where the view comes from, and the verdict (its mark included).
    QString trail() const { return m_trail; }
    QString verdictLine() const { return m_verdictLine; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_plain;
    QString m_trail;
    QString m_verdictLine;
    Verdict m_verdict = Verdict::None;
};

// The ledger's filter steps beside its grid: each step in the caption's words with the
// lines it kept and removed and the amount it removed. A click on an earlier step asks
// for the ledger to go back to it. Its text can be selected and copied.
class FilterStepsPanel final : public QTextBrowser
{
    Q_OBJECT

public:
    explicit FilterStepsPanel(QWidget *parent = nullptr);
    FilterStepsPanel(const FilterStepsPanel &) = delete;
    FilterStepsPanel &operator=(const FilterStepsPanel &) = delete;

    void showSteps(const audit::LedgerSource &source);
    // Where the words of a step that can be chosen are shown, in viewport coordinates;
    // an empty rectangle for the last step and for a step not listed.
    QRect stepRect(int index) const;
    // The step chosen with the arrow keys, which Enter goes back to; -1 for none.
    int currentStep() const { return m_current; }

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
                      const QString &drillCodes, const filtering::FilterEntry &base);
    void level2Built(const GridModel &report, const GridModel &level2, const QString &groupTitle);
    void stepApplied(const filtering::StepReport &report);
    int tallyColumn(const GridModel &ledger) const { return m_ledger.tallyColumn(ledger); }
    // The strips and the panel take the grids' font size.
    void setPointSize(double points);

    // The panel, as the View menu shows or hides it; the choice is remembered in the
    // program's settings.
    bool stepsPanelShown() const { return m_panelShown; }
    void setStepsPanelShown(bool shown);
    static bool stepsPanelSetting();
    static void setStepsPanelSetting(bool shown);

    // The rows that print and export add for the grid of a page: the ledger (3) and
    // Level 2 (2) have them, once there is something to say.
    audit::SourceRows rowsFor(int page) const;

Q_SIGNALS:
    void stepChosen(int index);

private:
    void showLedger();

    audit::LedgerSource m_ledger;
    audit::Level2Source m_level2;
    SourceStrip *m_ledgerStrip = nullptr;
    SourceStrip *m_level2Strip = nullptr;
    FilterStepsPanel *m_panel = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_panelShown = true;
};

} // namespace tabulo
