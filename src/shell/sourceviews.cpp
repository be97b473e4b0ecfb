/*
 * Shows where the figures of the ledger and Level 2 pages come from: a strip above each page gives
 * a verdict and a trail, and a panel beside the ledger lists the filter steps. SourceViews feeds
 * its two audit sources when a report is drilled, a ledger loaded, a step applied or Level 2
 * built, and then passes their words to the widgets. The widgets only display and report choices
 * back as signals. The same sources supply the account rows for printing, so that paper and screen
 * share their figures.
 */
#include "shell/sourceviews.h"

#include "grid/gridmodel.h"
#include "printing/printdriver.h"
#include "text/decimal.h"
#include "widgets/tooltiptext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace tabulo {

namespace {

// Link prefixes of the panel and the strip. The number follows directly, as in "step:3" or "go:5";
// the click handlers cut the prefix off and parse the rest.
const QString kStepLink = QStringLiteral("step:");
const QString kStripLink = QStringLiteral("go:");
const QString kKeptColour = QStringLiteral("#808080");

// The program's own settings, never the layout file.
std::unique_ptr<QSettings> programSettings()
{
    // A new object for each access: QSettings writes pending changes when it is destroyed, so a
    // value set through a temporary is stored at the end of that statement.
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

// The order of the tests matters. Without a group line or columns there is nothing to judge; after
// that, one differing column with no problem text is enough for Bad. If two columns differ and
// only one has a problem, the verdict is Bad; if both have one, it is Unknown.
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
    // The tick and its space take two characters. Link positions are counted without them, so
    // render() and linkRect() add the mark's size.
    return verdict == SourceStrip::Verdict::Good ? QStringLiteral("\u2713 ") : QString();
}

// The strip as a screen reader reads it: a status bar named by its verdict, whose one
// child names the trail, so that a new verdict is announced as the bar's name changes.
class SourceStripAccessible final : public QAccessibleWidget
{
public:
    // The trail's interface has no QObject whose end would remove it from Qt's registry. Its id is
    // kept here so that the destructor can delete it.
    explicit SourceStripAccessible(SourceStrip *strip)
        : QAccessibleWidget(strip, QAccessible::StatusBar),
          m_trail(QAccessible::registerAccessibleInterface(new TrailLine(strip)))
    {
    }
    ~SourceStripAccessible() override { QAccessible::deleteAccessibleInterface(m_trail); }
    SourceStripAccessible(const SourceStripAccessible &) = delete;
    SourceStripAccessible &operator=(const SourceStripAccessible &) = delete;

    static QAccessibleInterface *factory(const QString &className, QObject *object)
    {
        // Qt asks with the name of the object's class and then of its base classes; nullptr for
        // the other names lets it look further. The name must match the class with its namespace.
        if (className == QLatin1String("tabulo::SourceStrip") && object && object->isWidgetType())
            return new SourceStripAccessible(static_cast<SourceStrip *>(object));
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *strip = static_cast<const SourceStrip *>(widget());
        if (t == QAccessible::Name)
            return strip->verdictText();
        if (t == QAccessible::Description)
            return strip->trailText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::accessibleInterface(m_trail) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child == QAccessible::accessibleInterface(m_trail) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

private:
    // The trail as a child element without a widget of its own. It takes its text, place and
    // visibility from the strip through a guarded pointer, so each answer has a fallback for a
    // strip that is already gone.
    class TrailLine final : public QAccessibleInterface
    {
    public:
        explicit TrailLine(SourceStrip *strip) : m_strip(strip) {}
        bool isValid() const override { return bool(m_strip); }
        QObject *object() const override { return nullptr; }
        QWindow *window() const override
        {
            return m_strip ? m_strip->window()->windowHandle() : nullptr;
        }
        QAccessibleInterface *childAt(int, int) const override { return nullptr; }
        QAccessibleInterface *parent() const override
        {
            return m_strip ? QAccessible::queryAccessibleInterface(m_strip.data()) : nullptr;
        }
        QAccessibleInterface *child(int) const override { return nullptr; }
        int childCount() const override { return 0; }
        int indexOfChild(const QAccessibleInterface *) const override { return -1; }
        QString text(QAccessible::Text t) const override
        {
            return t == QAccessible::Name && m_strip ? m_strip->trailText() : QString();
        }
        void setText(QAccessible::Text, const QString &) override {}
        QRect rect() const override
        {
            return m_strip ? QRect(m_strip->mapToGlobal(QPoint()), m_strip->size()) : QRect();
        }
        QAccessible::Role role() const override { return QAccessible::StaticText; }
        QAccessible::State state() const override
        {
            QAccessible::State state;
            state.readOnly = true;
            state.invisible = !m_strip || !m_strip->isVisible();
            return state;
        }

    private:
        QPointer<SourceStrip> m_strip;
    };

    QAccessible::Id m_trail;
};

} // namespace

// ---- the strip ----

SourceStrip::SourceStrip(const QString &name, QWidget *parent) : QLabel(parent)
{
    // A static initialised by a lambda: the factory is installed once, with the first strip,
    // however many are made.
    static const bool accessible = [] {
        QAccessible::installFactory(&SourceStripAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(name);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse);
    // A click on a link then arrives as linkActivated instead of being handed to the desktop as an
    // address.
    setOpenExternalLinks(false);
    // One line each: the lines are fitted to the strip's width, never the strip to them.
    setWordWrap(false);
    setContentsMargins(6, 3, 6, 3);
    setFrameShape(QFrame::StyledPanel);
    // Ignored keeps a long line from widening the page through the label's size hint; Maximum
    // keeps the strip from growing taller than its lines.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    connect(this, &QLabel::linkActivated, this, [this](const QString &link) {
        bool ok = false;
        // "go:4" gives 4. For a link without the prefix or without a number, ok stays false and
        // nothing is sent.
        const int target = link.startsWith(kStripLink) ? link.mid(kStripLink.size()).toInt(&ok) : 0;
        if (ok)
            Q_EMIT linkChosen(target);
    });
    // Reached with Tab, so that its words can be read and copied from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    // Hidden until showSource() has something to show.
    hide();
}

namespace {

// The focus shown as a frame in the highlight colour round the widget's inside.
void paintFocusFrame(QWidget &widget)
{
    QPainter painter(&widget);
    QPen pen(widget.palette().color(QPalette::Highlight));
    pen.setWidth(2);
    painter.setPen(pen);
    // Drawn one pixel in, because a pen of width 2 straddles its line: in a widget 100 wide the
    // rectangle runs from 1 to 99 and the strokes cover 0 to 2 and 98 to 100, so none is clipped.
    painter.drawRect(widget.rect().adjusted(1, 1, -1, -1));
}

} // namespace

void SourceStrip::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (hasFocus())
        paintFocusFrame(*this);
}

QString SourceStrip::verdictText() const
{
    return verdictMark(m_verdict) + m_verdictLine;
}

void SourceStrip::showSource(const audit::Trail &trail, const QString &verdictLine, Verdict verdict,
                             std::vector<Link> links, const QString &reconciliation,
                             const QStringList &details)
{
    // Compared before the members are overwritten; afterwards the old verdict would be lost and no
    // change could be noticed.
    const bool newVerdict = verdictMark(verdict) + verdictLine != verdictText();
    m_trail = trail;
    m_verdictLine = verdictLine;
    m_reconciliation = reconciliation;
    m_verdict = verdict;
    m_links = std::move(links);
    // The full text for the tooltip and the clipboard: verdict, reconciliation if there is one,
    // whole trail, then the details. The details appear only here, never in the strip's own lines.
    m_plain = verdictMark(verdict) + verdictLine + QLatin1Char('\n');
    if (!reconciliation.isEmpty())
        m_plain += reconciliation + QLatin1Char('\n');
    m_plain += trail.whole();
    for (const QString &detail : details)
        m_plain += QLatin1Char('\n') + detail;
    setToolTip(wrappedToolTip(m_plain));
    render();
    show();
    // Read out by a screen reader as the status bar's new name.
    if (newVerdict && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Rebuilds the visible lines from the stored values for the present width and font. It works from
// the full texts each time, so a strip that grows wider regains the words it had cut.
void SourceStrip::render()
{
    const QString mark = verdictMark(m_verdict);
    QString style;
    // Verdicts drawn bold are measured bold as well; measured in the plain font, a line could pass
    // as fitting and then be clipped.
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
    // A width of zero or less means the strip is not laid out yet, and the line is left whole.
    const auto cut = [width](const QFontMetrics &metrics, const QString &line) {
        return width > 0 && metrics.horizontalAdvance(line) > width
                   ? metrics.elidedText(line, Qt::ElideRight, width)
                   : line;
    };
    const QString verdictLine = mark + m_verdictLine;
    const QString verdictShown = cut(verdictMetrics, verdictLine);
    // The trail first shortens itself to a form that passes the width test; the outer cut then
    // handles a form that is still too wide.
    const QString trailShown =
        cut(plainMetrics, width > 0 ? m_trail.fitted([&](const QString &text) {
            return plainMetrics.horizontalAdvance(text) <= width;
        })
                                    : m_trail.whole());
    const QString reconciliationShown = cut(plainMetrics, m_reconciliation);
    m_shown = QStringList{verdictShown};
    if (!m_reconciliation.isEmpty())
        m_shown << reconciliationShown;
    m_shown << trailShown;

    // The verdict's links, where their words are shown whole.
    const qsizetype whole =
        verdictShown == verdictLine ? verdictLine.size() : verdictShown.size() - 1;
    QString verdictHtml;
    qsizetype at = 0;
    for (const Link &link : m_links) {
        // Links must come in ascending order, as one that starts before the end of the previous is
        // skipped. Without a mark, links at 0 with length 5 and at 10 with length 6 give a link,
        // the plain characters 5 to 9, then a link, and leave at on 16.
        const qsizetype start = mark.size() + link.start;
        if (start < at || start + link.length > whole)
            continue;
        verdictHtml += verdictShown.mid(at, start - at).toHtmlEscaped();
        // The last two values go in with one call, so a percent sign followed by a digit in the
        // verdict's words is not taken for a placeholder.
        verdictHtml += QStringLiteral("<a href=\"%1%2\" style=\"%3\">%4</a>")
                           .arg(kStripLink)
                           .arg(link.target)
                           .arg(style, verdictShown.mid(start, link.length).toHtmlEscaped());
        at = start + link.length;
    }
    verdictHtml += verdictShown.mid(at).toHtmlEscaped();
    const QString reconciliationHtml =
        m_reconciliation.isEmpty()
            ? QString()
            : QStringLiteral("<div>%1</div>").arg(reconciliationShown.toHtmlEscaped());
    setText(QStringLiteral("<div style=\"%1\">%2</div>%3<div>%4</div>")
                .arg(style, verdictHtml, reconciliationHtml, trailShown.toHtmlEscaped()));
}

// Works out the link's place from font metrics, so its bold rule and line order must stay in step
// with render(). The rectangle is empty when no link has that target or its words lie beyond the
// shown text.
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
        // With a content height of 60 and three lines of 16, the text takes 48 and starts 6 below
        // the top.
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
    // A strip that is hidden and has never been given a source has nothing to cut.
    if (isVisible() || !m_plain.isEmpty())
        render();
}

void SourceStrip::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new font changes the measured widths even where the strip's size stays the same, so a
    // resize can't be relied on to cut the lines again.
    if (event->type() == QEvent::FontChange && !m_plain.isEmpty())
        render();
}

bool SourceStrip::event(QEvent *event)
{
    // Ctrl+C is the strip's own while it has the focus, whatever shortcut a window has.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt deliver the keys as an ordinary key press, which
        // keyPressEvent() turns into the copy.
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
    // Made at the first request and found again by its object name later. As a child of the strip
    // it is deleted with it.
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
    // popup() returns at once; the copy runs later through the action's signal.
    menu->popup(event->globalPos());
    event->accept();
}

// ---- the panel ----

FilterStepsPanel::FilterStepsPanel(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("filterSteps"));
    // Otherwise the browser would try to load "step:3" as a document and replace the list.
    // anchorClicked is still sent.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAccessibleName(QStringLiteral("Filter steps"));
    setFocusPolicy(Qt::StrongFocus);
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
    // Filled in the order of the paragraphs, which is the order Up and Down follow. With applied
    // steps 1, 2 and 3 and a kept step 4 it becomes 1, 2, 4, and step 3, the one shown, stands in
    // bold without a link. The mark is cleared because the new text replaces the selection.
    m_choosable.clear();
    m_current = -1;
    // An empty colour leaves the paragraph to the palette. A given one is set on the link too,
    // which would otherwise keep the link colour. The counts are followed by one line of amounts
    // for each of the source's columns.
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
        html += QStringLiteral("<br>") + audit::LedgerSource::countsText(step).toHtmlEscaped();
        for (std::size_t k = 0; k < source.columns().size(); ++k)
            html += QStringLiteral("<br>") + source.amountsText(step, k).toHtmlEscaped();
        return html + QStringLiteral("</p>");
    };
    QString html = QStringLiteral("<p><b>Filter steps</b></p>");
    // Every step but the one shown can be gone back to.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        html += paragraph(steps[i], i + 1 < steps.size(), QString());
        if (i + 1 < steps.size())
            m_choosable.push_back(steps[i].index);
    }
    if (!kept.empty()) {
        html += QStringLiteral("<p style=\"color:%1\"><i>Gone back from; a click applies the "
                               "steps up to it again:</i></p>")
                    .arg(kKeptColour);
        for (const audit::FilterStep &step : kept) {
            html += paragraph(step, true, kKeptColour);
            m_choosable.push_back(step.index);
        }
    }
    setHtml(html);
    // The steps in words, for a screen reader that names the panel.
    setAccessibleDescription(document()->toPlainText());
}

// Measures a copy of the document without wrapping, so the panel's own layout is not disturbed.
// The scroll bar is counted even when it is hidden: a longest line of 200.4, a frame of 1 and a
// bar of 15 give 201 + 2 + 15 + 2 = 220.
int FilterStepsPanel::fittingWidth() const
{
    std::unique_ptr<QTextDocument> unwrapped(document()->clone());
    unwrapped->setTextWidth(-1);
    return qCeil(unwrapped->size().width()) + 2 * frameWidth() +
           verticalScrollBar()->sizeHint().width() + 2;
}

namespace {

// The words of a step that can be chosen, as a fragment of the panel's document; an
// invalid fragment when the step has none.
QTextFragment stepFragment(const QTextDocument &document, int index)
{
    // The whole address is compared, so index 1 does not find "step:12".
    const QString href = kStepLink + QString::number(index);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().anchorHref() == href)
                return fragment;
        }
    }
    return {};
}

} // namespace

QRect FilterStepsPanel::stepRect(int index) const
{
    const QTextFragment fragment = stepFragment(*document(), index);
    if (!fragment.isValid())
        return {};
    QTextCursor cursor(document());
    // The middle of the words, so the result is a caret's rectangle inside the link, in viewport
    // coordinates, and not the outline of the link.
    cursor.setPosition(fragment.position() + fragment.length() / 2);
    return cursorRect(cursor);
}

// An index without a link, such as that of the step shown in bold, leaves the current mark and
// selection as they are.
void FilterStepsPanel::markStep(int index)
{
    const QTextFragment fragment = stepFragment(*document(), index);
    if (!fragment.isValid())
        return;
    m_current = index;
    // The step's words selected, which shows the choice and lets a screen reader read it.
    QTextCursor cursor(document());
    // The first position sets the anchor and the second extends the selection from it.
    cursor.setPosition(fragment.position());
    cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void FilterStepsPanel::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter carries the keypad modifier and counts as plain. With Ctrl, Shift or Alt
    // held the switch gets 0 and the key goes to the browser.
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const auto at = std::find(m_choosable.begin(), m_choosable.end(), m_current);
    switch (plain ? event->key() : 0) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (m_choosable.empty())
            break;
        const bool down = event->key() == Qt::Key_Down;
        // With no step marked, Down starts at the first choosable step and Up at the last. There
        // is no wrapping: in 1, 2, 4, Down goes from 2 to 4, and a further Down is accepted but
        // leaves 4 marked.
        if (at == m_choosable.end())
            markStep(down ? m_choosable.front() : m_choosable.back());
        else if (down && at + 1 != m_choosable.end())
            markStep(*(at + 1));
        else if (!down && at != m_choosable.begin())
            markStep(*(at - 1));
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return chooses only a marked step; without one the key is left to the browser.
        if (at != m_choosable.end()) {
            event->accept();
            Q_EMIT stepChosen(m_current);
            return;
        }
        break;
    default:
        break;
    }
    QTextBrowser::keyPressEvent(event);
}

bool FilterStepsPanel::focusNextPrevChild(bool next)
{
    // QTextBrowser's own would step through the steps' links: Tab leaves the panel.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
}

void FilterStepsPanel::paintEvent(QPaintEvent *event)
{
    QTextBrowser::paintEvent(event);
    // A scroll area's paint event draws on its viewport, so the frame has to be painted there and
    // not on the panel itself.
    if (hasFocus())
        paintFocusFrame(*viewport());
}

void FilterStepsPanel::focusInEvent(QFocusEvent *event)
{
    QTextBrowser::focusInEvent(event);
    // The frame runs round the whole viewport, so all of it is repainted; a partial update could
    // leave pieces of it missing, or behind when the focus goes.
    viewport()->update();
}

void FilterStepsPanel::focusOutEvent(QFocusEvent *event)
{
    QTextBrowser::focusOutEvent(event);
    viewport()->update();
}

// ---- the views ----

SourceViews::SourceViews(QObject *parent) : QObject(parent)
{
    // Created without a parent. The layouts and the splitter in ledgerPage() and level2Page() give
    // them one, and with it their owner.
    m_ledgerStrip = new SourceStrip(QStringLiteral("ledgerSource"));
    m_level2Strip = new SourceStrip(QStringLiteral("level2Source"));
    m_panel = new FilterStepsPanel;
    m_panelShown = stepsPanelSetting();
    connect(m_panel, &FilterStepsPanel::stepChosen, this, &SourceViews::stepChosen);
    connect(m_level2Strip, &SourceStrip::linkChosen, this, &SourceViews::castColumnChosen);
}

// Puts the strip on top and, below it, the ledger beside the panel. Extra width goes to the
// ledger, which can't be collapsed, while the panel can be dragged shut.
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
    // Sent when the handle is dragged and not for setSizes(), so the widths fitPanel() sets don't
    // count as the user's.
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

// The origin is worked out from the report grid at the moment of the drill and left with the
// ledger source, whose origin() later decides which trail showLedgerStrip() shows.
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
    // Steps gone back from belong to the previous ledger and must be dropped before showLedger()
    // lists them.
    m_kept.clear();
    showLedger();
}

void SourceViews::showLedger()
{
    showLedgerStrip();
    // The steps are written before the panel is fitted, because the fitting measures their text.
    showSteps();
    fitPanel(true);
    m_panel->setVisible(m_panelShown);
}

void SourceViews::showLedgerStrip()
{
    const std::optional<audit::TieOut> &tie = m_ledger.tieOut();
    const std::optional<audit::DrillOrigin> &origin = m_ledger.origin();
    // A drilled ledger gets a trail made from its origin, any other the source's plain trail.
    // Without a tie-out the verdict is None, which has neither mark nor colour.
    m_ledgerStrip->showSource(
        origin ? audit::Trail::ofDrill(*origin) : audit::Trail(m_ledger.trail()),
        m_ledger.tieOutLine(), tie ? verdictOf(*tie) : SourceStrip::Verdict::None, {},
        m_ledger.reconciliationLine(), m_ledger.relationLines());
}

void SourceViews::showSteps()
{
    m_panel->showSteps(m_ledger, audit::keptSteps(m_kept, m_ledger.steps()));
}

bool SourceViews::eventFilter(QObject *watched, QEvent *event)
{
    // A ledger loaded behind the wait page is fitted once its page is laid out.
    if (watched == m_splitter && m_panelFitPending && m_splitter->isVisible() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        fitPanel(true);
    return QObject::eventFilter(watched, event);
}

// Opening means a newly shown ledger: it drops the user's width and, if the splitter isn't visible
// yet, notes that the fit must be repeated. Otherwise a width set by dragging is respected.
void SourceViews::fitPanel(bool opening)
{
    if (opening) {
        m_panelSizedByUser = false;
        m_panelFitPending = !m_splitter || !m_splitter->isVisible();
    }
    if (m_panelSizedByUser || !m_splitter)
        return;
    const QList<int> sizes = m_splitter->sizes();
    // Before the first layout the sizes can add up to zero; the window's width then stands in for
    // the page's.
    const int total = sizes.value(0) + sizes.value(1);
    const int page = total > 0 ? total : m_splitter->window()->width();
    // At most a third of the page, but never below the minimum width. On a page of 1230 a fitting
    // width of 350 is under the limit of 410 and gives 880 and 350; on a page of 300 the third is
    // 100, so the minimum of 120 wins and the ledger gets 180.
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
    // The positions count within casting.words(), so exactly that text must be passed as the
    // verdict line below. The link's target is the column number, which castColumnChosen sends
    // out.
    for (const audit::Casting::NamedColumn &named : casting.namedColumns())
        links.push_back({named.start, named.length, named.column});
    m_level2Strip->showSource(audit::Trail(m_level2.trail()), casting.words(), verdictOf(casting),
                              std::move(links));
}

void SourceViews::stepApplied(const filtering::StepReport &report)
{
    // The source takes the step in first, since the strip and the panel both read from it.
    m_ledger.stepApplied(report);
    // The reconciliation follows every step.
    showLedgerStrip();
    showSteps();
    fitPanel(false);
}

void SourceViews::setPointSize(double points)
{
    // Qt accepts only point sizes above zero.
    if (points <= 0)
        return;
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_ledgerStrip, m_level2Strip, m_panel}) {
        QFont font = widget->font();
        font.setPointSizeF(points);
        // On the strips this raises a font change, through which they cut their lines again.
        widget->setFont(font);
    }
}

void SourceViews::setStepsPanelShown(bool shown)
{
    m_panelShown = shown;
    // Stored even while no ledger is loaded; the panel then appears with the next one.
    setStepsPanelSetting(shown);
    m_panel->setVisible(shown && m_ledger.isLoaded());
}

bool SourceViews::stepsPanelSetting()
{
    // Shown by default, when nothing has been stored yet.
    return programSettings()->value(kPanelKey, true).toBool();
}

void SourceViews::setStepsPanelSetting(bool shown)
{
    programSettings()->setValue(kPanelKey, shown);
}

// For the ledger page, puts the totals on view in front of the account's rows. Other pages, and an
// empty account, come back unchanged.
audit::SourceAccount SourceViews::printAccountFor(int page, const GridModel &grid,
                                                  const QString &printBraces) const
{
    audit::SourceAccount account = accountFor(page);
    if (page != 3 || account.rows().isEmpty())
        return account;
    QList<printing::PrintedTotal> totals;
    // An exact total is printed from its sum as a plain amount; any other prints the words the
    // amount gives for itself.
    for (const audit::LedgerSource::ShownTotal &total : m_ledger.shownTotals(grid))
        totals.append(
            {total.column, total.heading,
             total.amount.exact() ? text::plainAmount(*total.amount.sum) : total.amount.text()});
    const audit::SourceRows totalRows =
        printing::ledgerTotalRows(grid, m_ledger.shownLines(), totals, printBraces);
    audit::SourceAccount printed;
    // The first total row is the heading. value(0) yields an empty row where there is none, and
    // the loop then adds nothing.
    printed.addHeading(totalRows.value(0));
    for (qsizetype r = 1; r < totalRows.size(); ++r)
        printed << totalRows[r];
    // A blank row between the totals and the account.
    printed << QStringList{};
    for (qsizetype r = 0; r < account.rows().size(); ++r) {
        // Heading and amount marks go by row number, so the rows are added one by one to be marked
        // at their new places: after a heading, two totals and the blank row, the account's row 0
        // becomes row 4.
        if (account.headingRows().contains(int(r)))
            printed.addHeading(account.rows()[r]);
        else
            printed.addRow(account.rows()[r], account.amountColumns().value(r));
    }
    return printed;
}

// Page 3 is the ledger and page 2 is Level 2; for other pages the account is empty.
audit::SourceAccount SourceViews::accountFor(int page) const
{
    if (page == 3)
        return m_ledger.account();
    if (page == 2)
        return m_level2.account();
    return {};
}

} // namespace tabulo
