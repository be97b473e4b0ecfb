/*
 * Summarises a ledger by one column, or by two as a crosstab, in a window with a table, a bar
 * chart and a cast line, and turns picks in it back into filter steps on the ledger. Choices go
 * through applyChoices to recompute, which stores the result in m_summary (and m_cross for a
 * crosstab), then sets the chart and calls fillTable. Drilling runs the other way: drill or a
 * clicked bar picks groups, and applySteps hands the steps to the ledger's window. Table rows are
 * mapped to groups by position, so the table must be refilled whenever m_summary is rebuilt or
 * sorted. While in front, the window holds some ledger buttons disabled and later restores their
 * states.
 */
#include "shell/frmsummary.h"

#include "analysis/summarychart.h"
#include "analysis/summarydrill.h"
#include "analysis/summarytable.h"
#include "core/messages.h"
#include "export/gridexport.h"
#include "export/spreadsheetlauncher.h"
#include "export/summaryworkbook.h"
#include "export/workbookfolder.h"
#include "filtering/filterengine.h"
#include "find/finddialog.h"
#include "gridview/gridview.h"
#include "printing/printpreview.h"
#include "reports/reportshost.h"
#include "shell/frmanalyze.h"
#include "shell/longwork.h"
#include "shell/mainbutton.h"
#include "shell/mdimain.h"
#include "shell/sourceviews.h"
#include "shell/summarychart.h"
#include "widgets/dialogseam.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include <variant>

namespace tabulo {

namespace {

// The table's first columns stand empty and hidden, so that the print driver, which
// prints a grid of this shape from column 3, prints the table whole.
constexpr int kFirstTableCol = 3;
constexpr int kMarkColour = Colour::Yellow;
constexpr int kEnterKey = 13;
constexpr int kSpaceKey = 32;
// A bit in the shift mask, tested with &, so Ctrl held together with another modifier still
// counts.
constexpr int kCtrl = 2;

// An amount is a whole number of units with a decimal scale: 12345 units at scale 2 become 12345 /
// 100 = 123.45. The scale indexes kPowersOfTen, so it must lie within that table.
double doubleOf(const text::Amount &amount)
{
    return double(amount.units) / double(text::kPowersOfTen[std::size_t(amount.scale)]);
}

// An overflowed sum has no usable figure, so the cell carries a word where its neighbours carry
// numbers.
QVariant cellOf(const text::AmountSum &sum)
{
    return sum.overflowed() ? QVariant(QStringLiteral("overflow"))
                            : QVariant(doubleOf(sum.value()));
}

// A missing amount becomes an invalid QVariant rather than 0, which keeps "no amount" apart from
// an amount of zero.
QVariant cellOf(const std::optional<text::Amount> &amount)
{
    return amount ? QVariant(doubleOf(*amount)) : QVariant();
}

// A sheet's title, headings and cast line.
exporting::SummarySheet sheetFor(const QString &title, const QStringList &headings,
                                 const analysis::CastLine &cast)
{
    exporting::SummarySheet sheet;
    sheet.title = title;
    sheet.headings = headings;
    sheet.castLine = cast.text;
    // The sense flips here: the cast line says whether it casts, the sheet whether it fails.
    sheet.castFails = !cast.casts;
    return sheet;
}

// The summary as the sheet of its workbook: the table's columns with numbers for
// numbers, and the chart's bars.
exporting::SummarySheet sheetOf(const analysis::Summary &summary, const QString &title,
                                const analysis::CastLine &cast)
{
    using Kind = exporting::SummarySheet::Kind;
    exporting::SummarySheet sheet = sheetFor(title, analysis::tableOf(summary).headings, cast);
    // The kinds must run parallel to the headings and to the cells added for a row below. With two
    // totals they are Text, Count, Amount, Amount, then Percent, Amount, Amount: seven columns.
    // Without a total the list ends after Count.
    sheet.kinds << Kind::Text << Kind::Count;
    for (qsizetype k = 0; k < summary.totalHeadings.size(); ++k)
        sheet.kinds << Kind::Amount;
    const bool firstTotal = !summary.totalHeadings.isEmpty();
    if (firstTotal)
        sheet.kinds << Kind::Percent << Kind::Amount << Kind::Amount;
    for (const analysis::Group &group : summary.groups) {
        QList<QVariant> row{group.label, double(group.count)};
        for (const text::AmountSum &sum : group.sums)
            row << cellOf(sum);
        if (firstTotal) {
            // A share such as "12.5%" loses its last character and is stored as the number 12.5,
            // not 0.125. The C locale reads the point as the decimal sign whatever the user's
            // settings. A share that doesn't end in % goes in as text.
            const QString share = analysis::shareText(summary, group);
            row << (share.endsWith(QLatin1Char('%'))
                        ? QVariant(QLocale::c().toDouble(share.chopped(1)))
                        : QVariant(share))
                << cellOf(group.smallest) << cellOf(group.largest);
        }
        sheet.rows << row;
    }
    for (const analysis::ChartBar &bar : analysis::chartBars(summary)) {
        sheet.barLabels << bar.label;
        // An overflowed bar is written as 0 instead of being left out, so that barLabels and
        // barAmounts stay the same length.
        sheet.barAmounts << (bar.amount.overflowed() ? 0.0 : doubleOf(bar.amount.value()));
    }
    sheet.barHeading = firstTotal ? summary.totalHeadings[0] : QStringLiteral("Lines");
    sheet.columns = summary.kind == analysis::ColumnKind::Date;
    return sheet;
}

// A crosstab as its workbook's sheet: its table with numbers for the amounts.
exporting::SummarySheet crossSheetOf(const analysis::Crosstab &cross, const QString &title,
                                     const analysis::CastLine &cast)
{
    using Kind = exporting::SummarySheet::Kind;
    exporting::SummarySheet sheet = sheetFor(title, analysis::tableOf(cross).headings, cast);
    sheet.kinds << Kind::Text;
    // Starts at 1 because the label column already has its kind; the columns of amounts and the
    // row total follow.
    for (qsizetype c = 1; c < sheet.headings.size(); ++c)
        sheet.kinds << Kind::Amount;
    // Builds one row: the label, a cell for each column label, then the total, so three column
    // labels give five cells. cellAt returns nothing for a cell that is to stay blank. The ledger
    // rows and the Total row share this and differ in cellAt alone.
    const auto rowOf = [&](const QString &label, const auto &cellAt, const text::AmountSum &total) {
        QList<QVariant> row{label};
        for (qsizetype c = 0; c < cross.columnLabels.size(); ++c) {
            const std::optional<text::AmountSum> cell = cellAt(std::size_t(c));
            row << (cell ? cellOf(*cell) : QVariant());
        }
        // The lambda's return type is deduced as a value, so the caller gets a copy and not a
        // reference to the local row.
        return row << cellOf(total);
    };
    for (std::size_t r = 0; r < cross.rows.groups.size(); ++r)
        sheet.rows << rowOf(
            cross.rows.groups[r].label,
            [&](std::size_t c) {
                // A crossing without lines stays blank, while one whose lines add up to zero shows
                // 0.
                return cross.hasLines(r, c) ? std::optional(cross.cell(r, c)) : std::nullopt;
            },
            cross.rowTotals[r]);
    // The closing row passes its column totals unconditionally, so none of its cells is left
    // blank, even at zero.
    sheet.rows << rowOf(
        QStringLiteral("Total"),
        [&](std::size_t c) { return std::optional(cross.columnTotals[c]); }, cross.total);
    return sheet;
}

// The key uses the heading, not the column's position, so a choice is found again for another
// ledger with the same heading: "Period" and "Posted" give Summaries/Period/Posted. Both parts go
// to a single arg() call, so a %1 within a heading is not replaced in turn.
QString settingKey(const char *what, const QString &heading)
{
    return QStringLiteral("Summaries/%1/%2").arg(QLatin1String(what), heading);
}

} // namespace

// Asks for the crosstab's second column and returns its ledger column number, or -1 when the
// dialog is cancelled or has no column to offer.
int chooseSecondColumn(const GridModel &ledger, int firstColumn, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgSecondColumn"));
    dialog.setWindowTitle(QStringLiteral("Summarise by ") +
                          ledger.TextMatrix(kHeadingRow, firstColumn) + QStringLiteral(" and"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Columns of the crosstab:"), &dialog));
    auto *columns = new QComboBox(&dialog);
    columns->setObjectName(QStringLiteral("secondColumn"));
    // The ledger column travels as the item's data because list positions and column numbers
    // differ once columns are skipped. If the first column is 5 and the list holds columns 4, 6
    // and 7, index 1 means column 6.
    for (int col = filtering::kFirstDataCol; col < ledger.Cols(); ++col) {
        if (col != firstColumn && !ledger.ColHidden(col))
            columns->addItem(ledger.TextMatrix(kHeadingRow, col), col);
    }
    layout->addWidget(columns);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The index is below 0 when the list is empty, and then even OK counts as no choice.
    if (execDialog(dialog) != QDialog::Accepted || columns->currentIndex() < 0)
        return -1;
    return columns->currentData().toInt();
}

// A negative secondColumn makes a plain summary, otherwise a crosstab. The widgets and connections
// must be in place before applyChoices at the end, which reads the choice fields and fills the
// table, the chart and the cast line for the first time.
frmSummary::frmSummary(MDImain &main, frmAnalyze &analysis, int ledgerColumn, int secondColumn,
                       QWidget *parent)
    : QWidget(parent), m_main(main), m_analysis(analysis)
{
    setObjectName(QStringLiteral("frmSummary"));
    // Closing the window destroys it, so nothing may use this object once the close has been
    // carried out.
    setAttribute(Qt::WA_DeleteOnClose);
    GridModel &ledger = analysis.VSFlexGridL3();
    // Both the key and the present position are kept: ledgerColumn() looks the column up by its
    // key and falls back on the position when the key is empty.
    m_columnKey = ledger.ColumnKey(ledgerColumn);
    m_columnAtOpen = ledgerColumn;
    m_heading = ledger.TextMatrix(kHeadingRow, ledgerColumn);
    if (secondColumn >= 0) {
        m_secondKey = ledger.ColumnKey(secondColumn);
        m_secondAtOpen = secondColumn;
        setWindowTitle(QStringLiteral("Summary of %1 by %2 and %3")
                           .arg(analysis.ledgerTitle(), m_heading,
                                ledger.TextMatrix(kHeadingRow, secondColumn)));
    } else {
        setWindowTitle(
            QStringLiteral("Summary of %1 by %2").arg(analysis.ledgerTitle(), m_heading));
    }

    auto *layout = new QVBoxLayout(this);
    auto *choices = new QHBoxLayout;
    layout->addLayout(choices);
    const analysis::ColumnKind kind = analysis::columnKind(ledger, ledgerColumn);
    QSettings settings;
    if (kind == analysis::ColumnKind::Date) {
        choices->addWidget(new QLabel(QStringLiteral("By:"), this));
        m_period = new QComboBox(this);
        m_period->setObjectName(QStringLiteral("period"));
        for (const auto period : {analysis::Period::Day, analysis::Period::Month,
                                  analysis::Period::Quarter, analysis::Period::Year})
            m_period->addItem(analysis::periodName(period));
        const QString remembered =
            settings.value(settingKey("Period", m_heading), QStringLiteral("Month")).toString();
        // A stored text that periodNamed doesn't know is replaced by Month, so the box does not
        // depend on what the settings hold.
        m_period->setCurrentText(analysis::periodNamed(remembered) ? remembered
                                                                   : QStringLiteral("Month"));
        // Connected after the remembered period is set, so that restoring it doesn't start a
        // summary while the window is still half built.
        connect(m_period, &QComboBox::currentTextChanged, this,
                [this] { m_main.runCommand([this] { applyChoices(); }); });
        choices->addWidget(m_period);
    } else if (kind == analysis::ColumnKind::Number) {
        // The three texts are stored as one, such as "0|100|10". With nothing stored, split gives
        // a single empty text, so the size test below leaves the fields blank.
        const QStringList bands =
            settings.value(settingKey("Bands", m_heading)).toString().split(QLatin1Char('|'));
        const char *labels[3] = {"Bands from:", "to:", "step:"};
        for (int k = 0; k < 3; ++k) {
            choices->addWidget(new QLabel(QLatin1String(labels[k]), this));
            m_bandFields[k] = new QLineEdit(this);
            m_bandFields[k]->setObjectName(QStringLiteral("band%1").arg(k));
            m_bandFields[k]->setPlaceholderText(QStringLiteral("automatic"));
            if (bands.size() == 3)
                m_bandFields[k]->setText(bands[k]);
            choices->addWidget(m_bandFields[k]);
        }
        m_applyBands = new QPushButton(QStringLiteral("Apply"), this);
        m_applyBands->setObjectName(QStringLiteral("applyBands"));
        connect(m_applyBands, &QPushButton::clicked, this,
                [this] { m_main.runCommand([this] { applyChoices(); }); });
        choices->addWidget(m_applyBands);
    }
    choices->addStretch();

    m_table.setName(QStringLiteral("summaryTable"));
    auto *split = new QSplitter(this);
    m_view = new GridView(&m_table, split);
    m_view->setObjectName(QStringLiteral("summaryTable"));
    m_chart = new SummaryChart(split);
    m_chart->setFont(m_view->font());
    split->addWidget(m_view);
    split->addWidget(m_chart);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    // A bar carries a list of group indices, so one click can drill several groups at once. The
    // index is checked against the bars present when the command runs.
    connect(m_chart, &SummaryChart::barClicked, this, [this](int index) {
        m_main.runCommand([this, index] {
            if (index >= 0 && index < int(m_chart->bars().size()))
                drillGroups(m_chart->bars()[std::size_t(index)].groups);
        });
    });
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("summaryProblem"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    layout->addWidget(m_problem);
    m_cast = new QLabel(this);
    m_cast->setObjectName(QStringLiteral("castLine"));
    layout->addWidget(m_cast);

    // The inner lambda holds keyCode and shift by reference, so it has to run before this handler
    // returns.
    connect(m_view, &GridView::keyPressed, this, [this](int keyCode, int shift) {
        m_main.runCommand([&] { keyPressed(keyCode, shift); });
    });
    connect(m_view, &GridView::mousePressed, this, [this](int button, int shift, int, int) {
        m_main.runCommand([&] { mousePressed(button, shift); });
    });
    connect(m_view, &GridView::doubleClicked, this,
            [this] { m_main.runCommand([this] { drill(); }); });
    // The summary follows the ledger, and goes when another ledger comes.
    connect(&analysis, &frmAnalyze::ledgerShown, this, [this] { recompute(); });
    // Inside an MDI area the frame around this widget has to close too, or it would be left
    // behind; standing alone, the widget closes itself.
    connect(&analysis, &frmAnalyze::ledgerLoading, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    // Back and Save are the ledger's: off while this window is in front.
    connect(m_main.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *active) {
        if (active && active->widget() == this)
            holdLedgerButtons();
        else if (active)
            releaseLedgerButtons();
    });

    m_request.column = ledgerColumn;
    applyChoices();
}

frmSummary::~frmSummary() = default;

// Back must stay first: applySteps writes its new state to m_heldStates[0]. The order must also be
// the same in holding and releasing, since states are matched to actions by position.
QList<QAction *> frmSummary::ledgerButtons() const
{
    return {m_main.mainButton(MainButton::Back), m_main.mainButton(MainButton::Save),
            m_main.menuItem(QStringLiteral("AWback"))};
}

void frmSummary::holdLedgerButtons()
{
    // A second hold would record the buttons as disabled, and releasing would then leave them off
    // for good.
    if (m_holding)
        return;
    m_holding = true;
    m_heldStates.clear();
    for (QAction *action : ledgerButtons()) {
        m_heldStates << action->isEnabled();
        action->setEnabled(false);
    }
}

// Puts back the recorded states instead of enabling the buttons outright, so one that was off
// before the hold stays off. Does nothing when no hold is in force.
void frmSummary::releaseLedgerButtons()
{
    if (!m_holding)
        return;
    m_holding = false;
    const QList<QAction *> actions = ledgerButtons();
    for (qsizetype k = 0; k < actions.size() && k < m_heldStates.size(); ++k)
        actions[k]->setEnabled(m_heldStates[k]);
}

void frmSummary::closeEvent(QCloseEvent *event)
{
    // Given back before the close goes on, because the recorded states go with the window when it
    // is deleted.
    releaseLedgerButtons();
    QWidget::closeEvent(event);
}

// Returns -1 for a plain summary. A column with a key is looked up afresh, so the result follows
// it if its position changes; one without a key keeps the position it had at opening.
int frmSummary::secondColumn() const
{
    if (m_secondAtOpen < 0)
        return -1;
    const GridModel &ledger = m_analysis.VSFlexGridL3();
    return m_secondKey.isEmpty() ? m_secondAtOpen : ledger.columnOfKey(m_secondKey);
}

// Follows the same key-then-position rule as secondColumn().
int frmSummary::ledgerColumn() const
{
    const GridModel &ledger = m_analysis.VSFlexGridL3();
    return m_columnKey.isEmpty() ? m_columnAtOpen : ledger.columnOfKey(m_columnKey);
}

// Reads the fields into m_request, remembers them for this heading and recomputes. Unreadable
// bands end it early, before they are stored and before a new summary is made.
void frmSummary::applyChoices()
{
    QSettings settings;
    // Cleared first, so that three blank fields leave no bands set, which is what the "automatic"
    // placeholder promises.
    m_request.bands.reset();
    if (m_period) {
        m_request.period =
            analysis::periodNamed(m_period->currentText()).value_or(analysis::Period::Month);
        settings.setValue(settingKey("Period", m_heading), m_period->currentText());
    }
    m_problem->hide();
    // The constructor makes the three band fields together or not at all, so testing the first is
    // enough.
    if (m_bandFields[0]) {
        QStringList texts;
        for (QLineEdit *field : m_bandFields)
            texts << field->text().trimmed();
        // Joining the trimmed texts tests the three at once. Blanks throughout remove the stored
        // bands; if even one field is filled, readBandChoice judges the set.
        if (texts.join(QString()).isEmpty()) {
            settings.remove(settingKey("Bands", m_heading));
        } else {
            // The result holds either a problem text or the bands, so std::get below is reached
            // only once the text has been ruled out.
            const auto choice = analysis::readBandChoice(texts[0], texts[1], texts[2]);
            if (const QString *problem = std::get_if<QString>(&choice)) {
                // The summary shown stays; the message says what to mend.
                m_problem->setText(*problem);
                m_problem->show();
                return;
            }
            m_request.bands = std::get<analysis::BandChoice>(choice);
            settings.setValue(settingKey("Bands", m_heading), texts.join(QLatin1Char('|')));
        }
    }
    recompute();
}

// Rebuilds the summary from the ledger as it now stands. It runs after a changed choice and each
// time the ledger is shown again, including after a drill from this window.
void frmSummary::recompute()
{
    // The work lasts until the method returns. If it can't start, the method leaves the earlier
    // summary and its table in place.
    const LongWork work(m_main.work(), QStringLiteral("summarising the ledger"));
    if (!work)
        return;
    GridModel &ledger = m_analysis.VSFlexGridL3();
    // Looked up on each run, since the ledger's columns may have changed since the last one.
    m_request.column = ledgerColumn();
    const std::vector<int> totals = m_analysis.ledgerTotalColumns();
    m_request.totalColumns = totals;
    if (m_secondAtOpen >= 0) {
        analysis::SummaryRequest second;
        second.column = secondColumn();
        m_cross = analysis::crosstab(ledger, m_request, second);
        // The crosstab's rows also serve as the plain summary, so the cast line and the marking
        // code work on m_summary in both forms. A problem with the rows takes precedence; one with
        // the columns is shown only if the rows have none.
        m_summary = m_cross->rows;
        if (m_summary.problem.isEmpty())
            m_summary.problem = m_cross->columns.problem;
    } else {
        m_summary = analysis::summarise(ledger, m_request);
    }
    m_chart->setVisible(!m_cross);
    // A fresh summary has lost the order chosen by a heading click, so it is applied again. This
    // comes before chartBars, whose bars hold indices into the groups.
    if (m_sortColumn >= 0 && !m_cross)
        analysis::sortGroups(m_summary, m_sortColumn);
    // fillTable draws the rows anew, so marks kept from before would no longer match what is seen.
    m_marked.clear();
    m_chart->setBars(analysis::chartBars(m_summary),
                     m_summary.totalHeadings.isEmpty() ? QStringLiteral("Lines")
                                                       : m_summary.totalHeadings[0],
                     m_summary.kind == analysis::ColumnKind::Date);
    const analysis::CastLine cast =
        analysis::castLine(m_summary, analysis::shownTotals(ledger, m_summary.totalColumns));
    // A problem takes the place of the cast line, and either a problem or a failed cast turns the
    // text red.
    m_cast->setText(m_summary.problem.isEmpty() ? cast.text : m_summary.problem);
    m_cast->setStyleSheet(cast.casts && m_summary.problem.isEmpty() ? QString()
                                                                    : QStringLiteral("color: red"));
    fillTable();
}

// Lays the current result out in m_table, behind the hidden leading columns and below the title
// and heading rows. Four headings give 3 + 4 = 7 columns, with the table in columns 3 to 6.
void frmSummary::fillTable()
{
    const analysis::SummaryTable shown =
        m_cross ? analysis::tableOf(*m_cross) : analysis::tableOf(m_summary);
    const int cols = kFirstTableCol + int(shown.headings.size());
    const int rows = kFirstDataRow + int(shown.rows.size());
    // The earlier drawing state is kept and put back at the end, so a caller that has drawing
    // turned off finds it still off.
    const bool drawing = m_table.DrawingEnabled();
    m_table.setDrawingEnabled(false);
    // The old data rows are dropped first, so the column and fixed counts are set while just the
    // title and heading rows stand; the new data rows are added after that.
    m_table.setRows(kFirstDataRow);
    m_table.setCols(cols);
    m_table.setFixedRowCount(kFirstDataRow);
    m_table.setFixedColCount(kFirstTableCol);
    m_table.setRows(rows);
    for (int c = 0; c < kFirstTableCol; ++c)
        m_table.setColHidden(c, true);
    // The title rows hold the page header a print takes.
    const QString titles[3] = {m_analysis.ledgerTitle(), QStringLiteral("Summary by ") + m_heading,
                               QString()};
    // titles holds three texts, so kHeadingRow must not exceed 3.
    for (int r = 0; r < kHeadingRow; ++r) {
        for (int c = 0; c < cols; ++c)
            m_table.setTextMatrix(r, c, titles[r]);
        m_table.setRowHidden(r, true);
    }
    for (qsizetype k = 0; k < shown.headings.size(); ++k) {
        const int c = kFirstTableCol + int(k);
        m_table.setTextMatrix(kHeadingRow, c, shown.headings[k]);
        for (qsizetype r = 0; r < shown.rows.size(); ++r)
            m_table.setTextMatrix(kFirstDataRow + int(r), c, shown.rows[r][k]);
        // Without data rows the range would end above its start, so the alignment is skipped.
        // Headings keep their own.
        if (shown.numeric[k] && rows > kFirstDataRow)
            m_table.setCell(CellProperty::Alignment, kFirstDataRow, c, rows - 1, c,
                            int(Alignment::RightCenter));
    }
    // Puts back the size chosen in reduceFontSize, which would otherwise not reach rows added by
    // this refill.
    if (m_fontSize > 0 && cols > kFirstTableCol)
        m_table.setCell(CellProperty::FontSize, kHeadingRow, kFirstTableCol, rows - 1, cols - 1,
                        m_fontSize);
    m_table.setFitMode(FitMode::Widths);
    if (cols > kFirstTableCol)
        m_table.FitToContents(kFirstTableCol, cols - 1);
    if (rows > kFirstDataRow)
        m_table.setCursor(kFirstDataRow, kFirstTableCol);
    m_table.setDrawingEnabled(drawing);
    m_table.Refresh();
}

// Relies on the table listing the groups first and in the order of m_summary.groups. With five
// groups, the first five data rows give 0 to 4; the headings above and any row after them give -1.
int frmSummary::groupAt(int row) const
{
    const int index = row - kFirstDataRow;
    return index >= 0 && index < int(m_summary.groups.size()) ? index : -1;
}

void frmSummary::toggleMark()
{
    // A crosstab drills by its cells.
    if (m_cross)
        return;
    const int row = m_table.CursorRow();
    const int group = groupAt(row);
    if (group < 0)
        return;
    // Marks are kept by group key, not by row, so drill can match them against the groups wherever
    // these stand.
    const std::string &key = m_summary.groups[std::size_t(group)].key;
    const bool mark = !m_marked.contains(key);
    if (mark)
        m_marked.insert(key);
    else
        m_marked.erase(key);
    m_table.setCell(CellProperty::BackColour, row, kFirstTableCol, row, m_table.Cols() - 1,
                    mark ? kMarkColour : Colour::White);
    m_table.Refresh();
}

void frmSummary::drill()
{
    if (m_cross) {
        // The label column and the Total column drill the row alone, the Total row the
        // column alone.
        const int col = m_table.CursorCol() - kFirstTableCol - 1;
        const int row = m_table.CursorRow() - kFirstDataRow;
        if (row < 0)
            return;
        // The first -1 in col steps over the label column. With two column groups, the label at
        // column 3 gives -1, the groups at 4 and 5 give 0 and 1, and Total at 6 gives 2. Since -1
        // is turned into the group count, also 2, the label and Total ask for the same drill.
        applySteps(analysis::crossDrill(m_analysis.VSFlexGridL3(), *m_cross, std::size_t(row),
                                        col < 0 ? m_cross->columnGroups.size() : std::size_t(col)));
        return;
    }
    std::vector<std::size_t> groups;
    for (std::size_t g = 0; g < m_summary.groups.size(); ++g) {
        if (m_marked.contains(m_summary.groups[g].key))
            groups.push_back(g);
    }
    // Marked groups take precedence; the cursor's row counts only when nothing is marked, and a
    // row that is no group ends the drill.
    if (groups.empty()) {
        const int group = groupAt(m_table.CursorRow());
        if (group < 0)
            return;
        groups.push_back(std::size_t(group));
    }
    drillGroups(groups);
}

// The shared path for table rows and chart bars; the indices must refer to m_summary.groups as it
// stands now.
void frmSummary::drillGroups(const std::vector<std::size_t> &groups)
{
    applySteps(analysis::drillEntries(m_analysis.VSFlexGridL3(), m_summary, groups));
}

void frmSummary::applySteps(const std::vector<filtering::FilterEntry> &steps)
{
    // Without steps the ledger is left untouched, and so is the recorded state of Back.
    if (steps.empty())
        return;
    m_analysis.applyLedgerSteps(steps);
    // The step enabled Back for the ledger; it stays off while this window is in front.
    if (m_holding) {
        // The new state is recorded before the button is disabled again; in the reverse order the
        // record would say off, and Back would stay off once the hold ends.
        m_heldStates[0] = m_main.mainButton(MainButton::Back)->isEnabled();
        m_main.mainButton(MainButton::Back)->setEnabled(false);
    }
}

void frmSummary::keyPressed(int keyCode, int shift)
{
    if (keyCode == kEnterKey)
        drill();
    else if (keyCode == kSpaceKey && (shift & kCtrl))
        toggleMark();
}

void frmSummary::mousePressed(int button, int shift)
{
    if (button != 1)
        return;
    const int row = m_table.MouseCellRow();
    const int col = m_table.MouseCellCol();
    // A click on a heading sorts by that column: table column 3 is sort column 0, the labels. The
    // choice stays in m_sortColumn for later recomputes. A crosstab is not sorted this way.
    if (row == kHeadingRow && col >= kFirstTableCol && !m_cross) {
        m_sortColumn = col - kFirstTableCol;
        analysis::sortGroups(m_summary, m_sortColumn);
        m_marked.clear();
        fillTable();
        return;
    }
    if ((shift & kCtrl) && groupAt(row) >= 0) {
        // toggleMark works on the cursor's row, so the cursor moves to the clicked row first. The
        // column is raised to the first visible one where needed, which keeps the cursor out of
        // the hidden columns.
        m_table.setCursor(row, std::max(col, kFirstTableCol));
        toggleMark();
    }
}

void frmSummary::printMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("printing"));
    if (!work)
        return;
    ProgramState &program = m_analysis.program();
    // The ledger's trail and the cast line print under the table.
    const audit::SourceAccount trail = m_analysis.sources().accountFor(reports::Page::Ledger);
    QList<QStringList> notes = trail.rows();
    // Takes the label's text as shown, so if the summary has a problem, that message is printed in
    // place of the cast line.
    notes << QStringList{m_cast->text()};
    printing::frmPrintPreview *preview =
        printing::printGrid(m_table, program.printBraces, notes, trail.headingRows(),
                            program.printDefinition, program.developerMode);
    // Without a preview there is no window to add, and the command ends quietly.
    if (preview)
        m_main.addChildWindow(preview)->showMaximized();
}

void frmSummary::exportMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("exporting"));
    if (!work)
        return;
    // The cast line is worked out again from the totals the ledger shows now, because the sheet
    // needs its pass or fail flag as well as the text.
    const analysis::CastLine cast = analysis::castLine(
        m_summary, analysis::shownTotals(m_analysis.VSFlexGridL3(), m_summary.totalColumns));
    QString path;
    try {
        path = exporting::writeSummaryWorkbook(m_cross ? crossSheetOf(*m_cross, windowTitle(), cast)
                                                       : sheetOf(m_summary, windowTitle(), cast));
    } catch (const exporting::WorkbookNotWritten &error) {
        // A failed write ends the export here, as there is no workbook to open.
        exporting::showWorkbookNotWritten(error.folder(), error.reason());
        return;
    }
    // Shared by the two ways an opening can fail, the callback and an exception, so that both tell
    // the user the file itself was written.
    const auto notOpened = [](const QString &written, const QString &reason) {
        showMessage(QStringLiteral("The workbook %1 was written, but the spreadsheet program "
                                   "could not open it: %2")
                        .arg(written, reason));
    };
    try {
        exporting::openWorkbook(path, notOpened);
    } catch (const TabuloError &error) {
        notOpened(path, error.description());
    }
}

void frmSummary::findMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("searching"));
    if (!work)
        return;
    find::runFindDialog(m_table, m_analysis.program().find, &m_main);
}

// Takes one point off the table's font, headings included: 10 becomes 9. Sizes under 2 are first
// raised to 2, so the result doesn't fall below 1. m_fontSize keeps it for the next fillTable.
void frmSummary::reduceFontSize()
{
    const int lastRow = m_table.Rows() - 1;
    const int lastCol = m_table.Cols() - 1;
    if (lastCol < kFirstTableCol)
        return;
    double size =
        m_table.Cell(CellProperty::FontSize, kHeadingRow, kFirstTableCol, lastRow, lastCol)
            .toDouble();
    if (size < 2)
        size = 2;
    m_fontSize = size - 1;
    m_table.setCell(CellProperty::FontSize, kHeadingRow, kFirstTableCol, lastRow, lastCol,
                    m_fontSize);
    m_table.Refresh();
}

} // namespace tabulo
