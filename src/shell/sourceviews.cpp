#include "shell/sourceviews.h"

#include "grid/gridmodel.h"
#include "printing/printdriver.h"
#include "text/decimal.h"

#include <QSettings>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace tabulo {

namespace {

const QString kStepLink = QStringLiteral("step:");

// The program's own settings, never the layout file.
std::unique_ptr<QSettings> programSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Corvane"), QStringLiteral("Tabulo"));
}

const QString kPanelKey = QStringLiteral("view/filterStepsPanel");

SourceStrip::Verdict verdictOf(const audit::TieOut &tie)
{
    switch (tie.outcome) {
    case audit::TieOut::Outcome::TiesOut:
        return SourceStrip::Verdict::Good;
    case audit::TieOut::Outcome::Differs:
        return SourceStrip::Verdict::Bad;
    case audit::TieOut::Outcome::CannotTieOut:
        break;
    }
    return SourceStrip::Verdict::Unknown;
}

SourceStrip::Verdict verdictOf(const audit::Casting &casting)
{
    if (casting.casts())
        return SourceStrip::Verdict::Good;
    if (!casting.hasGroupLine || casting.columns == 0)
        return SourceStrip::Verdict::Unknown;
    for (const audit::CastColumn &column : casting.differing) {
        if (column.problem.isEmpty())
            return SourceStrip::Verdict::Bad;
    }
    return SourceStrip::Verdict::Unknown;
}

} // namespace

// ---- the strip ----

SourceStrip::SourceStrip(const QString &name, QWidget *parent) : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrap(true);
    setContentsMargins(6, 3, 6, 3);
    setFrameShape(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    hide();
}

void SourceStrip::showSource(const QString &trail, const QString &verdictLine, Verdict verdict,
                             const QString &reconciliation, const QStringList &details)
{
    m_verdict = verdict;
    QString mark;
    QString style;
    switch (verdict) {
    case Verdict::None:
        break;
    case Verdict::Good:
        mark = QStringLiteral("\u2713 ");
        style = QStringLiteral("color:#1a7f37;");
        break;
    case Verdict::Bad:
        style = QStringLiteral("color:#c00000; font-weight:bold;");
        break;
    case Verdict::Unknown:
        style = QStringLiteral("color:#9a6700; font-weight:bold;");
        break;
    }
    m_plain = trail + QLatin1Char('\n') + mark + verdictLine;
    QString html = QStringLiteral("<div>%1</div><div style=\"%2\">%3</div>")
                       .arg(trail.toHtmlEscaped(), style, (mark + verdictLine).toHtmlEscaped());
    if (!reconciliation.isEmpty()) {
        m_plain += QLatin1Char('\n') + reconciliation;
        html += QStringLiteral("<div>%1</div>").arg(reconciliation.toHtmlEscaped());
    }
    for (const QString &detail : details)
        m_plain += QLatin1Char('\n') + detail;
    setText(html);
    setToolTip(m_plain);
    show();
}

// ---- the panel ----

FilterStepsPanel::FilterStepsPanel(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("filterSteps"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        const QString link = url.toString();
        if (!link.startsWith(kStepLink))
            return;
        bool ok = false;
        const int index = link.mid(kStepLink.size()).toInt(&ok);
        if (ok)
            Q_EMIT stepChosen(index);
    });
}

void FilterStepsPanel::showSteps(const audit::LedgerSource &source)
{
    // One paragraph a step, its counts on a line of their own, so that the panel reads
    // well however narrow it is.
    const std::vector<audit::FilterStep> &steps = source.steps().steps();
    QString html = QStringLiteral("<p><b>Filter steps</b></p>");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const audit::FilterStep &step = steps[i];
        const bool last = i + 1 == steps.size();
        const QString words = step.words.toHtmlEscaped();
        // Every step but the one shown can be gone back to.
        html += QStringLiteral("<p>%1. ").arg(step.index);
        html += last ? QStringLiteral("<b>%1</b>").arg(words)
                     : QStringLiteral("<a href=\"%1%2\">%3</a>")
                           .arg(kStepLink)
                           .arg(step.index)
                           .arg(words);
        html += QStringLiteral("<br>") + audit::LedgerSource::countsText(step).toHtmlEscaped();
        for (std::size_t k = 0; k < source.columns().size(); ++k)
            html += QStringLiteral("<br>") + source.amountsText(step, k).toHtmlEscaped();
        html += QStringLiteral("</p>");
    }
    setHtml(html);
}

QRect FilterStepsPanel::stepRect(int index) const
{
    const QString href = kStepLink + QString::number(index);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(document());
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            return cursorRect(cursor);
        }
    }
    return {};
}

// ---- the views ----

SourceViews::SourceViews(QObject *parent) : QObject(parent)
{
    m_ledgerStrip = new SourceStrip(QStringLiteral("ledgerSource"));
    m_level2Strip = new SourceStrip(QStringLiteral("level2Source"));
    m_panel = new FilterStepsPanel;
    m_panelShown = stepsPanelSetting();
    connect(m_panel, &FilterStepsPanel::stepChosen, this, &SourceViews::stepChosen);
}

QWidget *SourceViews::ledgerPage(QWidget *ledgerAndTotals)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_ledgerStrip);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("ledgerSplitter"));
    m_splitter->addWidget(ledgerAndTotals);
    m_splitter->addWidget(m_panel);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setCollapsible(0, false);
    m_panel->setMinimumWidth(120);
    m_splitter->setSizes({1000, 230});
    layout->addWidget(m_splitter, 1);
    m_panel->setVisible(m_panelShown && m_ledger.isLoaded());
    return page;
}

QWidget *SourceViews::level2Page(QWidget *level2View)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_level2Strip);
    layout->addWidget(level2View, 1);
    return page;
}

void SourceViews::drillStarting(const GridModel &report, const QString &groupKey,
                                const QString &drillCodes, const QString &ledgerPeriodFilter)
{
    m_ledger.drillStarting(audit::drillOrigin(report, groupKey, drillCodes, ledgerPeriodFilter));
}

void SourceViews::ledgerLoaded(const GridModel &ledger, const QString &totalColumns,
                               const QString &path, const QString &drillCodes,
                               const QString &reportType, audit::TiedRelations *memory)
{
    m_ledger.ledgerLoaded(ledger, totalColumns, path, drillCodes, reportType, memory);
    showLedger();
    m_panel->setVisible(m_panelShown);
}

void SourceViews::showLedger()
{
    const std::optional<audit::TieOut> &tie = m_ledger.tieOut();
    m_ledgerStrip->showSource(m_ledger.trail(), m_ledger.tieOutLine(),
                              tie ? verdictOf(*tie) : SourceStrip::Verdict::None,
                              m_ledger.reconciliationLine(), m_ledger.relationLines());
    m_panel->showSteps(m_ledger);
}

void SourceViews::level2Built(const GridModel &report, const GridModel &level2,
                              const QString &groupTitle)
{
    m_level2.level2Built(report, level2, groupTitle);
    const audit::Casting &casting = m_level2.casting();
    m_level2Strip->showSource(m_level2.trail(), casting.words(), verdictOf(casting));
}

void SourceViews::stepApplied(const filtering::StepReport &report)
{
    m_ledger.stepApplied(report);
    showLedger();
}

void SourceViews::setPointSize(double points)
{
    if (points <= 0)
        return;
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_ledgerStrip, m_level2Strip, m_panel}) {
        QFont font = widget->font();
        font.setPointSizeF(points);
        widget->setFont(font);
    }
}

void SourceViews::setStepsPanelShown(bool shown)
{
    m_panelShown = shown;
    setStepsPanelSetting(shown);
    m_panel->setVisible(shown && m_ledger.isLoaded());
}

bool SourceViews::stepsPanelSetting()
{
    return programSettings()->value(kPanelKey, true).toBool();
}

void SourceViews::setStepsPanelSetting(bool shown)
{
    programSettings()->setValue(kPanelKey, shown);
}

audit::SourceRows SourceViews::printRowsFor(int page, const GridModel &grid,
                                            const QString &printBraces) const
{
    audit::SourceRows rows = rowsFor(page);
    if (page != 3 || rows.isEmpty())
        return rows;
    QList<printing::PrintedTotal> totals;
    for (const audit::LedgerSource::ShownTotal &total : m_ledger.shownTotals(grid))
        totals.append(
            {total.column, total.heading,
             total.amount.exact() ? values::plainAmount(*total.amount.sum) : total.amount.text()});
    return printing::ledgerTotalRows(grid, m_ledger.shownLines(), totals, printBraces) +
           audit::SourceRows{QStringList{}} + rows;
}

audit::SourceRows SourceViews::rowsFor(int page) const
{
    if (page == 3)
        return m_ledger.rows();
    if (page == 2)
        return m_level2.rows();
    return {};
}

} // namespace tabulo
