#include "shell/sourceviews.h"

#include "grid/gridmodel.h"
#include "widgets/tooltiptext.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

#include <memory>

namespace tabulo {

namespace {

const QString kStepLink = QStringLiteral("step:");
const QString kStripLink = QStringLiteral("go:");
const QString kKeptColour = QStringLiteral("#808080");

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

// What goes before a verdict's words: a tick for a good one.
QString verdictMark(SourceStrip::Verdict verdict)
{
    return verdict == SourceStrip::Verdict::Good ? QStringLiteral("\u2713 ") : QString();
}

} // namespace

// ---- the strip ----

SourceStrip::SourceStrip(const QString &name, QWidget *parent) : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    // One line each: the lines are fitted to the strip's width, never the strip to them.
    setWordWrap(false);
    setContentsMargins(6, 3, 6, 3);
    setFrameShape(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    connect(this, &QLabel::linkActivated, this, [this](const QString &link) {
        bool ok = false;
        const int target = link.startsWith(kStripLink) ? link.mid(kStripLink.size()).toInt(&ok) : 0;
        if (ok)
            Q_EMIT linkChosen(target);
    });
    hide();
}

void SourceStrip::showSource(const audit::Trail &trail, const QString &verdictLine, Verdict verdict,
                             std::vector<Link> links)
{
    m_trail = trail;
    m_verdictLine = verdictLine;
    m_verdict = verdict;
    m_links = std::move(links);
    m_plain = verdictMark(verdict) + verdictLine + QLatin1Char('\n') + trail.whole();
    setToolTip(wrappedToolTip(m_plain));
    render();
    show();
}

void SourceStrip::render()
{
    const QString mark = verdictMark(m_verdict);
    QString style;
    QFont verdictFont = font();
    switch (m_verdict) {
    case Verdict::None:
        break;
    case Verdict::Good:
        style = QStringLiteral("color:#1a7f37;");
        break;
    case Verdict::Bad:
        style = QStringLiteral("color:#c00000; font-weight:bold;");
        verdictFont.setBold(true);
        break;
    case Verdict::Unknown:
        style = QStringLiteral("color:#9a6700; font-weight:bold;");
        verdictFont.setBold(true);
        break;
    }
    // A pixel to spare against rounding in the label's own layout.
    const int width = contentsRect().width() - 1;
    const QFontMetrics plainMetrics(font());
    const QFontMetrics verdictMetrics(verdictFont);
    const auto cut = [width](const QFontMetrics &metrics, const QString &line) {
        return width > 0 && metrics.horizontalAdvance(line) > width
                   ? metrics.elidedText(line, Qt::ElideRight, width)
                   : line;
    };
    const QString verdictLine = mark + m_verdictLine;
    const QString verdictShown = cut(verdictMetrics, verdictLine);
    const QString trailShown =
        cut(plainMetrics, width > 0 ? m_trail.fitted([&](const QString &text) {
            return plainMetrics.horizontalAdvance(text) <= width;
        })
                                    : m_trail.whole());
    m_shown = QStringList{verdictShown, trailShown};

    // The verdict's links, where their words are shown whole.
    const qsizetype whole =
        verdictShown == verdictLine ? verdictLine.size() : verdictShown.size() - 1;
    QString verdictHtml;
    qsizetype at = 0;
    for (const Link &link : m_links) {
        const qsizetype start = mark.size() + link.start;
        if (start < at || start + link.length > whole)
            continue;
        verdictHtml += verdictShown.mid(at, start - at).toHtmlEscaped();
        verdictHtml += QStringLiteral("<a href=\"%1%2\" style=\"%3\">%4</a>")
                           .arg(kStripLink)
                           .arg(link.target)
                           .arg(style, verdictShown.mid(start, link.length).toHtmlEscaped());
        at = start + link.length;
    }
    verdictHtml += verdictShown.mid(at).toHtmlEscaped();
    setText(QStringLiteral("<div style=\"%1\">%2</div><div>%3</div>")
                .arg(style, verdictHtml, trailShown.toHtmlEscaped()));
}

QRect SourceStrip::linkRect(int target) const
{
    QFont verdictFont = font();
    verdictFont.setBold(m_verdict == Verdict::Bad || m_verdict == Verdict::Unknown);
    const QFontMetrics metrics(verdictFont);
    const QString mark = verdictMark(m_verdict);
    const QString shown = m_shown.value(0);
    for (const Link &link : m_links) {
        const qsizetype start = mark.size() + link.start;
        if (link.target != target || start + link.length > shown.size())
            continue;
        // The lines stand one under the other, centred in the strip's height.
        const QRect contents = contentsRect();
        const int lineSpacing = QFontMetrics(font()).lineSpacing();
        const int top =
            contents.top() + (contents.height() - int(m_shown.size()) * lineSpacing) / 2;
        const int left = contents.left() + metrics.horizontalAdvance(shown.left(start));
        return {left, top, metrics.horizontalAdvance(shown.mid(start, link.length)),
                metrics.height()};
    }
    return {};
}

void SourceStrip::copyAll() const
{
    QApplication::clipboard()->setText(m_plain);
}

void SourceStrip::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (isVisible() || !m_plain.isEmpty())
        render();
}

void SourceStrip::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && !m_plain.isEmpty())
        render();
}

bool SourceStrip::event(QEvent *event)
{
    // Ctrl+C is the strip's own while it has the focus, whatever shortcut a window has.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        return true;
    }
    return QLabel::event(event);
}

void SourceStrip::keyPressEvent(QKeyEvent *event)
{
    // The copy is of every word, whatever the strip shows of them.
    if (event->matches(QKeySequence::Copy)) {
        copyAll();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void SourceStrip::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = findChild<QMenu *>(QStringLiteral("stripMenu"));
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("stripMenu"));
        QAction *copy = menu->addAction(QStringLiteral("&Copy"));
        copy->setObjectName(QStringLiteral("stripCopy"));
        // Shown in the menu; the strip's key press does the work.
        copy->setShortcut(QKeySequence::Copy);
        copy->setShortcutContext(Qt::WidgetShortcut);
        connect(copy, &QAction::triggered, this, &SourceStrip::copyAll);
    }
    menu->popup(event->globalPos());
    event->accept();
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

void FilterStepsPanel::showSteps(const audit::LedgerSource &source,
                                 const std::vector<audit::FilterStep> &kept)
{
    // One paragraph a step, its counts on a line of their own, so that the panel reads
    // well however narrow it is.
    const std::vector<audit::FilterStep> &steps = source.steps().steps();
    const bool amounts = source.column().valid();
    const auto paragraph = [&](const audit::FilterStep &step, bool link, const QString &colour) {
        const QString words = step.words.toHtmlEscaped();
        QString html = colour.isEmpty() ? QStringLiteral("<p>")
                                        : QStringLiteral("<p style=\"color:%1\">").arg(colour);
        html += QStringLiteral("%1. ").arg(step.index);
        html += !link
                    ? QStringLiteral("<b>%1</b>").arg(words)
                    : QStringLiteral("<a href=\"%1%2\"%3>%4</a>")
                          .arg(kStepLink)
                          .arg(step.index)
                          .arg(colour.isEmpty() ? QString()
                                                : QStringLiteral(" style=\"color:%1\"").arg(colour),
                               words);
        if (!step.applied)
            html += QStringLiteral(" <i>(not applied: file order)</i>");
        html += QStringLiteral("<br>kept %1, removed %2").arg(step.kept).arg(step.removed);
        if (amounts)
            html += QStringLiteral(", %1 %2").arg(
                source.removedHeading().toHtmlEscaped(),
                audit::LedgerSource::removedText(step).toHtmlEscaped());
        return html + QStringLiteral("</p>");
    };
    QString html = QStringLiteral("<p><b>Filter steps</b></p>");
    // Every step but the one shown can be gone back to.
    for (std::size_t i = 0; i < steps.size(); ++i)
        html += paragraph(steps[i], i + 1 < steps.size(), QString());
    if (!kept.empty()) {
        html += QStringLiteral("<p style=\"color:%1\"><i>Gone back from; a click applies the "
                               "steps up to it again:</i></p>")
                    .arg(kKeptColour);
        for (const audit::FilterStep &step : kept)
            html += paragraph(step, true, kKeptColour);
    }
    setHtml(html);
}

int FilterStepsPanel::fittingWidth() const
{
    std::unique_ptr<QTextDocument> unwrapped(document()->clone());
    unwrapped->setTextWidth(-1);
    return qCeil(unwrapped->size().width()) + 2 * frameWidth() +
           verticalScrollBar()->sizeHint().width() + 2;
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
    connect(m_level2Strip, &SourceStrip::linkChosen, this, &SourceViews::castColumnChosen);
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
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_panelSizedByUser = true; });
    m_splitter->installEventFilter(this);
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
                               const filtering::FilterEntry &base)
{
    m_ledger.ledgerLoaded(ledger, totalColumns, path, drillCodes, base);
    m_kept.clear();
    showLedger();
}

void SourceViews::showLedger()
{
    const std::optional<audit::TieOut> &tie = m_ledger.tieOut();
    const std::optional<audit::DrillOrigin> &origin = m_ledger.origin();
    m_ledgerStrip->showSource(
        origin ? audit::Trail::ofDrill(*origin) : audit::Trail(m_ledger.trail()),
        m_ledger.tieOutLine(), tie ? verdictOf(*tie) : SourceStrip::Verdict::None);
    showSteps();
    fitPanel(true);
    m_panel->setVisible(m_panelShown);
}

void SourceViews::showSteps()
{
    m_panel->showSteps(m_ledger, audit::keptSteps(m_kept, int(m_ledger.steps().steps().size())));
}

bool SourceViews::eventFilter(QObject *watched, QEvent *event)
{
    // A ledger loaded behind the wait page is fitted once its page is laid out.
    if (watched == m_splitter && m_panelFitPending && m_splitter->isVisible() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        fitPanel(true);
    return QObject::eventFilter(watched, event);
}

void SourceViews::fitPanel(bool opening)
{
    if (opening) {
        m_panelSizedByUser = false;
        m_panelFitPending = !m_splitter || !m_splitter->isVisible();
    }
    if (m_panelSizedByUser || !m_splitter)
        return;
    const QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int page = total > 0 ? total : m_splitter->window()->width();
    const int wanted =
        std::max(m_panel->minimumWidth(), std::min(m_panel->fittingWidth(), page / 3));
    // Later steps widen it for a longer line, never narrow it.
    if (!opening && wanted <= sizes.value(1))
        return;
    m_splitter->setSizes({std::max(0, page - wanted), wanted});
}

void SourceViews::level2Built(const GridModel &report, const GridModel &level2,
                              const QString &groupTitle)
{
    m_level2.level2Built(report, level2, groupTitle);
    const audit::Casting &casting = m_level2.casting();
    std::vector<SourceStrip::Link> links;
    for (const audit::Casting::NamedColumn &named : casting.namedColumns())
        links.push_back({named.start, named.length, named.column});
    m_level2Strip->showSource(audit::Trail(m_level2.trail()), casting.words(), verdictOf(casting),
                              std::move(links));
}

void SourceViews::stepApplied(const filtering::StepReport &report)
{
    m_ledger.stepApplied(report);
    showSteps();
    fitPanel(false);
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

audit::SourceAccount SourceViews::accountFor(int page) const
{
    if (page == 3)
        return m_ledger.account();
    if (page == 2)
        return m_level2.account();
    return {};
}

} // namespace tabulo
