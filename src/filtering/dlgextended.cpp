/*
 * Lets the user build one filter and sort step for the ledger in a modal dialog and applies it on
 * OK. The constructor lays out the controls and fills them from the cell the menu was opened on.
 * While the dialog is open, the chosen column's type steers how the value boxes treat dates, and
 * the event filter switches the help text with the focus. okClicked checks the input, pushes the
 * entry on the context's filter stack and applies it, so a cancelled dialog leaves the stack
 * alone.
 */
#include "filtering/dlgextended.h"

#include "core/messages.h"
#include "grid/gridmodel.h"
#include "text/values.h"
#include "widgets/captionfit.h"
#include "widgets/dialogseam.h"
#include "widgets/twips.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tabulo::filtering {

namespace {

// Sizes and positions are in twips, and px turns them into pixels: at 15 twips per pixel the width
// of 4710 gives 314 pixels. The help box ends at 2880 + 3735 = 6615, inside the taller height.
constexpr int kWidth = 4710;
constexpr int kHeightHelpHidden = 3195;
constexpr int kHeightHelpShown = 7110;

// The button's caption is also the record of whether the help is open: toggleHelp compares against
// it, so both captions must stay distinct.
const QString kHelpCaption = QStringLiteral("Help");
const QString kHideHelpCaption = QStringLiteral("Hide Help");
// dateTyped looks for this same text in the type box, so the two uses must share one constant.
const QString kDateTypeName = QStringLiteral("Date");

} // namespace

QString DlgExtended::columnHelp()
{
    return QStringLiteral("Column: Initially the column you right clicked on, but you can "
                          "manually select any of the available columns from this drop down "
                          "list");
}

QString DlgExtended::comparisonHelp()
{
    return QStringLiteral("Comparison: a list of comparison operators, if you wish to compare "
                          "between two values you can select it from this list");
}

QString DlgExtended::valueHelp()
{
    static const char *const lines[] = {
        "Value: Text to be filtered against. Optionally can use wildcards as detailed below",
        "",
        "Applicable WildCards:",
        "# - any number",
        "* - any character or number of characters",
        "? - Any non numeric character (Alpha, punctuation etc)",
        "",
        "Usage examples",
        "'#? Feed' [matches with] '3A Feed', '4B Feed'",
        "'*Feed' [matches with] 'Pig Feed', '4B Feed'",
        "'? Feed' [matches with] 'A Feed', 'B Feed'",
    };
    QString text;
    for (const char *line : lines)
        text += QLatin1String(line) + QStringLiteral("\r\n");
    return text;
}

QString DlgExtended::startHelp()
{
    return QStringLiteral("Click on any of the items above to obtain context sensitive help");
}

// A code that is not listed reads Unknown; showColumnDataType passes -1 for a title that names no
// column.
QString DlgExtended::dataTypeName(int code)
{
    switch (code) {
    case text::DataType::Numeric:
        return QStringLiteral("Numeric");
    case text::DataType::Currency:
        return QStringLiteral("Currency");
    case text::DataType::Date:
        return kDateTypeName;
    case text::DataType::Text:
        return QStringLiteral("String");
    case text::DataType::Boolean:
        return QStringLiteral("Boolean");
    default:
        return QStringLiteral("Unknown");
    }
}

// The signals are connected after the controls are filled, so filling them does not run the slots.
// What a slot would have set, such as the data type, is set by a direct call instead.
DlgExtended::DlgExtended(FilterContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("dlgextended"));
    setWindowTitle(QStringLiteral("Extended Filter/Sort options"));
    setModal(true);
    // This must be set before the first call of px or place, which divide by it.
    m_twipsPerPixel = twipsPerPixel(*this);

    // These helpers take the member pointer by reference and set it; the dialog is the parent of
    // each control and so deletes it.
    const auto label = [this](QLabel *&target, const char *name, const QString &caption) {
        target = new QLabel(caption, this);
        target->setObjectName(QLatin1String(name));
        target->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    const auto lineEdit = [this](QLineEdit *&target, const char *name) {
        target = new QLineEdit(this);
        target->setObjectName(QLatin1String(name));
    };
    const auto combo = [this](QComboBox *&target, const char *name) {
        target = new QComboBox(this);
        target->setObjectName(QLatin1String(name));
        target->setEditable(true);
        // The user may type a text that is not in the list, and Enter does not add it. okClicked
        // therefore has to check the column title.
        target->setInsertPolicy(QComboBox::NoInsert);
    };
    const auto option = [this](QRadioButton *&target, const char *name, const QString &caption) {
        target = new QRadioButton(caption, this);
        target->setObjectName(QLatin1String(name));
    };
    const auto button = [this](QPushButton *&target, const char *name, const QString &caption) {
        target = new QPushButton(caption, this);
        target->setObjectName(QLatin1String(name));
    };

    label(m_lblfield, "lblfield", QStringLiteral("Column"));
    combo(m_cmbFields, "cmbFields");
    label(m_lblFieldType, "lblFieldType", QStringLiteral("Column Data Type"));
    lineEdit(m_txtDataType, "txtDataType");
    // The box just displays the type, but dateTyped reads it back, so its text steers the date
    // handling too.
    m_txtDataType->setEnabled(false);
    label(m_label1, "Label1", QStringLiteral("Comparison"));
    combo(m_cmbComparisonOps, "cmbComparisonOps");
    label(m_lblvalue1, "lblvalue1", QStringLiteral("Value"));
    lineEdit(m_txtValue1, "txtValue1");
    label(m_lblvalue2, "lblvalue2", QStringLiteral("And..."));
    lineEdit(m_txtValue2, "txtValue2");
    label(m_lblsort, "lblsort", QStringLiteral("Sort"));
    option(m_optSortAsc, "optSortAsc", QStringLiteral("Ascending"));
    option(m_optSortDesc, "OptSortDesc", QStringLiteral("Descending"));
    option(m_optSortneither, "optSortneither", QStringLiteral("No "));
    button(m_okButton, "OKButton", QStringLiteral("OK"));
    button(m_cancelButton, "CancelButton", QStringLiteral("Cancel"));
    button(m_cmdhelp, "Cmdhelp", kHelpCaption);
    m_txthelp = new QPlainTextEdit(this);
    m_txthelp->setObjectName(QStringLiteral("txthelp"));
    m_txthelp->setReadOnly(true);
    m_txthelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *sortGroup = new QButtonGroup(this);
    sortGroup->addButton(m_optSortAsc);
    sortGroup->addButton(m_optSortDesc);
    sortGroup->addButton(m_optSortneither);

    place(m_lblfield, 120, 120, 1335, 315);
    place(m_cmbFields, 1560, 120, 3015, 315);
    place(m_lblFieldType, 120, 480, 1335, 315);
    place(m_txtDataType, 1560, 480, 3015, 315);
    place(m_label1, 120, 840, 1335, 315);
    place(m_cmbComparisonOps, 1560, 840, 3015, 315);
    place(m_lblvalue1, 120, 1200, 1335, 315);
    place(m_txtValue1, 1560, 1200, 3015, 315);
    place(m_lblvalue2, 120, 1560, 1335, 315);
    place(m_txtValue2, 1560, 1560, 3015, 315);
    place(m_lblsort, 240, 2040, 1215, 255);
    place(m_optSortAsc, 1560, 2040, 1215, 255);
    place(m_optSortDesc, 2640, 2040, 1215, 255);
    place(m_optSortneither, 3960, 2040, 615, 255);
    place(m_okButton, 120, 2400, 1215, 375);
    place(m_cancelButton, 1680, 2400, 1215, 375);
    place(m_cmdhelp, 3240, 2400, 1335, 375);
    place(m_txthelp, 120, 2880, 4455, 3735);

    // Captions that the desktop's font would cut off get a smaller font; the option
    // buttons overlap by design, so each caption must end where the next button starts.
    for (QLabel *caption :
         {m_lblfield, m_lblFieldType, m_label1, m_lblvalue1, m_lblvalue2, m_lblsort})
        fitCaptionFont(caption, caption->text(), caption->width());
    // The next button starts 1080 twips further on, although this one is 1215 wide: at 15 twips
    // per pixel the caption gets 72 pixels, not 81.
    fitCaptionFont(m_optSortAsc, m_optSortAsc->text(), px(2640 - 1560));
    fitCaptionFont(m_optSortDesc, m_optSortDesc->text(), px(3960 - 2640));
    fitCaptionFont(m_optSortneither, m_optSortneither->text(), m_optSortneither->width());

    // Opening steps.
    setFixedSize(px(kWidth), px(kHeightHelpHidden));
    // The collapsed dialog ends a little below the help text's top: hidden, it shows no
    // cut-off line at the bottom edge.
    m_txthelp->hide();
    m_valuesChangedByProgram = false;
    m_txthelp->setPlainText(startHelp());
    m_lblvalue2->hide();
    m_txtValue2->hide();
    // With this choice left as it is, okClicked records the sort code N, which entrySortCaption
    // treats as no change to the sort caption.
    m_optSortneither->setChecked(true);

    const GridModel &ledger = m_context.ledger;
    // This is a position in the list, not a ledger column, and hidden columns make the two drift
    // apart. If the data starts at column 2 and column 3 is hidden, column 4 is item 1.
    int chosen = -1;
    for (int c = kFirstDataCol; c < ledger.Cols(); ++c) {
        if (ledger.ColHidden(c))
            continue;
        if (c == m_context.ledgerMenuCol)
            chosen = m_cmbFields->count();
        m_cmbFields->addItem(ledger.TextMatrix(kHeadingRow, c));
    }
    // The index stays -1 when the menu column is hidden or is not a data column; the box then
    // starts blank and the user has to name a column.
    m_cmbFields->setCurrentIndex(chosen);
    if (chosen < 0)
        m_cmbFields->setEditText(QString());

    m_cmbComparisonOps->addItems(Comparison::all());
    m_cmbComparisonOps->setCurrentIndex(0);
    // The edit text is set apart from the index, so the dialog opens on Equal wherever that stands
    // in the list.
    m_cmbComparisonOps->setEditText(Comparison::Equal);

    showColumnDataType();
    const int row = m_context.ledgerMenuRow;
    const int col = m_context.ledgerMenuCol;
    // A menu position outside the grid leaves the value box empty.
    if (row >= 0 && row < ledger.Rows() && col >= 0 && col < ledger.Cols())
        m_txtValue1->setText(ledger.TextMatrix(row, col));

    // This signal comes for typed text as well as for a picked item, so the data type follows the
    // title letter by letter and reads Unknown until it matches a heading.
    connect(m_cmbFields, &QComboBox::currentTextChanged, this, &DlgExtended::showColumnDataType);
    // Unlike the column box, this reacts to a choice by the user and not to each change of the
    // text.
    connect(m_cmbComparisonOps, &QComboBox::activated, this, &DlgExtended::comparisonPicked);
    connect(m_cmdhelp, &QPushButton::clicked, this, &DlgExtended::toggleHelp);
    connect(m_okButton, &QPushButton::clicked, this, &DlgExtended::okClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    for (QWidget *watched :
         {static_cast<QWidget *>(m_cmbFields), static_cast<QWidget *>(m_cmbComparisonOps),
          static_cast<QWidget *>(m_txtValue1), static_cast<QWidget *>(m_txtValue2)})
        watched->installEventFilter(this);
    // The text field inside an editable combo box is an object of its own, so it is watched as
    // well; eventFilter accepts either one.
    m_cmbFields->lineEdit()->installEventFilter(this);
    m_cmbComparisonOps->lineEdit()->installEventFilter(this);
}

DlgExtended::~DlgExtended() = default;

int DlgExtended::px(int twips) const
{
    return qRound(twips / m_twipsPerPixel);
}

void DlgExtended::place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(px(left), px(top), px(width), px(height));
}

// Compares the exact heading text, hidden columns included, and returns the leftmost match or -1.
// Both the type display and okClicked go through here, so they agree on the column.
int DlgExtended::columnForTitle(const QString &title) const
{
    const GridModel &ledger = m_context.ledger;
    for (int c = kFirstDataCol; c < ledger.Cols(); ++c) {
        if (ledger.TextMatrix(kHeadingRow, c) == title)
            return c;
    }
    return -1;
}

void DlgExtended::showColumnDataType()
{
    const int col = columnForTitle(m_cmbFields->currentText());
    m_txtDataType->setText(col < 0 ? dataTypeName(-1)
                                   : dataTypeName(m_context.ledger.ColDataType(col)));
}

bool DlgExtended::dateTyped() const
{
    return m_txtDataType->text() == kDateTypeName;
}

void DlgExtended::comparisonPicked(int index)
{
    // Once another comparison is picked the second box is hidden but keeps its text; okClicked
    // ignores the text of a hidden box.
    const bool between = m_cmbComparisonOps->itemText(index) == Comparison::Between;
    m_lblvalue2->setVisible(between);
    m_txtValue2->setVisible(between);
}

void DlgExtended::toggleHelp()
{
    // The window grows before the help appears, and the help goes before the window shrinks, so no
    // cut-off text shows at the bottom edge.
    if (m_cmdhelp->text() != kHideHelpCaption) {
        m_cmdhelp->setText(kHideHelpCaption);
        setFixedSize(px(kWidth), px(kHeightHelpShown));
        m_txthelp->show();
    } else {
        m_txthelp->hide();
        setFixedSize(px(kWidth), px(kHeightHelpHidden));
        m_cmdhelp->setText(kHelpCaption);
    }
}

// Brings a date to dd/mm/yyyy and tells the user just when more than the century was added.
// "05/03/24" quietly becomes "05/03/2024". "5/3/24", if read as 5 March 2024, becomes the same
// text but sets m_valuesChangedByProgram, so that okClicked asks for a check. A date already in
// full form is left alone.
void DlgExtended::completeDate(QLineEdit *box)
{
    if (!dateTyped())
        return;
    const QString text = box->text();
    const std::optional<QDate> date = text::readDate(QStringView(text));
    if (!date)
        return; // a text that is not a date stays as typed
    // The typed text is compared with the short form of the date read from it; if they are equal,
    // day and month were understood as typed and no notice is needed.
    if (text::formatDate(*date, u"dd/mm/yy") == text) {
        box->setText(text::formatDate(*date, u"dd/mm/yyyy"));
        return;
    }
    const QString full = text::formatDate(*date, u"dd/mm/yyyy");
    if (full != text) {
        box->setText(full);
        m_valuesChangedByProgram = true;
    }
}

bool DlgExtended::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m_cmbFields || watched == m_cmbFields->lineEdit())
            m_txthelp->setPlainText(columnHelp());
        else if (watched == m_cmbComparisonOps || watched == m_cmbComparisonOps->lineEdit())
            m_txthelp->setPlainText(comparisonHelp());
        else if (watched == m_txtValue1 || watched == m_txtValue2)
            m_txthelp->setPlainText(valueHelp());
        break;
    case QEvent::FocusOut:
        // Only the two value boxes pass this test, which is what makes the cast to QLineEdit
        // valid.
        if (watched == m_txtValue1 || watched == m_txtValue2)
            completeDate(static_cast<QLineEdit *>(watched));
        break;
    case QEvent::KeyPress:
        // In a date column a typed dot or hyphen becomes a slash, so the keys 5.3.24 enter 5/3/24.
        // Returning true stops the key there; otherwise its own character would be entered as
        // well.
        if (watched == m_txtValue1 && dateTyped()) {
            const QString typed = static_cast<QKeyEvent *>(event)->text();
            if (typed == u"." || typed == u"-") {
                m_txtValue1->insert(QStringLiteral("/"));
                return true;
            }
        }
        break;
    default:
        break;
    }
    // Focus events are passed on too, since the controls still need them to work.
    return QDialog::eventFilter(watched, event);
}

void DlgExtended::okClicked()
{
    // OK from the keyboard leaves the focus in a value box: complete its date as
    // leaving the box would.
    if (m_txtValue1->hasFocus())
        completeDate(m_txtValue1);
    else if (m_txtValue2->hasFocus())
        completeDate(m_txtValue2);

    // The flag may come from the lines above or from a box left earlier. The first OK shows the
    // notice, clears the flag and keeps the dialog open; a second OK goes through, because a date
    // already completed is not changed again.
    if (m_valuesChangedByProgram) {
        MessageBoxRequest request;
        request.text = QStringLiteral("Your values have been changed by the program\r\n"
                                      "Please check they are correct");
        showMessage(request);
        m_valuesChangedByProgram = false;
        return;
    }

    const QString title = m_cmbFields->currentText();
    const int col = columnForTitle(title);
    // The check comes before the stack is touched, so a mistyped title records nothing and the
    // dialog stays open for another try.
    if (col < 0) {
        showMessage(QStringLiteral("There is no column called '%1'. Please pick a column from "
                                   "the list.")
                        .arg(title),
                    kDefaultTitle, MsgIcon::Warning);
        return;
    }

    FilterEntry entry;
    entry.sortCode = m_optSortAsc->isChecked()    ? QLatin1Char('A')
                     : m_optSortDesc->isChecked() ? QLatin1Char('D')
                                                  : QLatin1Char('N');
    entry.filterColumn = std::int16_t(col);
    entry.columnKey = m_context.ledger.ColumnKey(col);
    entry.value1 = m_txtValue1->text();
    // isHidden asks whether the box itself was hidden, which comparisonPicked does for comparisons
    // other than Between.
    entry.value2 = m_txtValue2->isHidden() ? QString() : m_txtValue2->text();
    // This may be typed text; opOf turns a name it does not know into Never.
    entry.comparison = m_cmbComparisonOps->currentText();

    FilterStack &stack = m_context.stack;
    // The order matches recordStep in commands.cpp: fill currentFilter, push it, then apply from
    // the new count, which is the number of the entry just added.
    stack.currentFilter = entry;
    stack.pushFilter();
    applyFilterSort(m_context, stack.entryCount());
    m_context.ledger.SelectRange(0, 0);
    accept();
}

// The dialog keeps a reference to the context, which must outlive this call. The step has already
// been applied when OK closes the dialog, so the caller has nothing left to apply.
int showSortFilterOptions(FilterContext &context, QWidget *owner)
{
    DlgExtended dialog(context, owner);
    return execDialog(dialog);
}

} // namespace tabulo::filtering
