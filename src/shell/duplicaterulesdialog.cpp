/*
 * Shows the three duplicate rules as check boxes with their columns, filled from the given
 * presets, and reads them back as presets. The constructor gathers the ledger's headings first,
 * since the column choices are filled from them. presets() turns the widgets into rules, problem()
 * judges that result, and accept() closes the dialog only when problem() has nothing to say. The
 * caller then reads presets() again.
 */
#include "shell/duplicaterulesdialog.h"

#include "core/messages.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tabulo {

namespace {

using duplicates::Preset;
using duplicates::RuleKind;

constexpr int kFirstDataColumn = 2; // columns 0 and 1 hold the code and report columns

// Each entry carries its heading as item data and "(none)" carries an empty string, so a reader
// can take the column name from currentData() without testing for "(none)".
QComboBox *headingBox(const QStringList &headings, const QString &current, const QString &name,
                      bool none, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    if (none)
        box->addItem(QStringLiteral("(none)"), QString());
    for (const QString &heading : headings)
        box->addItem(heading, heading);
    // findData gives -1 for a heading this ledger lacks. That becomes 0, the first entry: "(none)"
    // where it is offered, otherwise the first heading.
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

// Takes the first preset of the kind. A kind that is absent gets a new preset switched off, so the
// dialog can be filled from fewer than three.
Preset presetFor(const std::vector<Preset> &presets, RuleKind kind)
{
    for (const Preset &preset : presets) {
        if (preset.kind == kind)
            return preset;
    }
    Preset preset;
    preset.kind = kind;
    preset.on = false;
    return preset;
}

} // namespace

DuplicateRulesDialog::DuplicateRulesDialog(const GridModel &ledger,
                                           const std::vector<Preset> &presets, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DuplicateRulesDialog"));
    setWindowTitle(QStringLiteral("Possible Duplicates"));
    // Columns are chosen by heading text, so a column without a heading is left out and a repeated
    // heading is offered once: "Amount" over columns 3 and 5 makes one entry.
    for (int col = kFirstDataColumn; col < ledger.Cols(); ++col) {
        const QString heading = ledger.TextMatrix(kHeadingRow, col);
        if (!heading.isEmpty() && !m_headings.contains(heading))
            m_headings << heading;
    }
    const Preset same = presetFor(presets, RuleKind::SameValues);
    const Preset within = presetFor(presets, RuleKind::WithinDays);
    const Preset reference = presetFor(presets, RuleKind::Reference);
    auto *layout = new QVBoxLayout(this);
    // Builds the frame and check box of one rule and returns its form, to which the caller adds
    // the rule's own rows.
    const auto ruleBox = [&](RuleKind kind, const QString &title, bool on) {
        auto *box = new QGroupBox(this);
        auto *form = new QFormLayout(box);
        auto *check = new QCheckBox(title, box);
        check->setObjectName(QStringLiteral("rule%1").arg(int(kind)));
        check->setChecked(on);
        form->addRow(check);
        // The kind's number is the position in m_on, so it must lie between 0 and 2. presets()
        // reads position 0 as SameValues, 1 as WithinDays and 2 as Reference.
        m_on[int(kind)] = check;
        layout->addWidget(box);
        return form;
    };

    QFormLayout *form =
        ruleBox(RuleKind::SameValues, QStringLiteral("&Same values in these columns"), same.on);
    m_sameColumns = new QListWidget(this);
    m_sameColumns->setObjectName(QStringLiteral("sameColumns"));
    for (const QString &heading : m_headings) {
        auto *item = new QListWidgetItem(heading, m_sameColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(same.columns.contains(heading) ? Qt::Checked : Qt::Unchecked);
    }
    // Room for about six rows: a row 20 pixels high gives 6 * 20 + 4 = 124. A longer list scrolls.
    m_sameColumns->setMaximumHeight(m_sameColumns->sizeHintForRow(0) * 6 + 4);
    form->addRow(m_sameColumns);

    form = ruleBox(RuleKind::WithinDays, QStringLiteral("Same supplier and amount &within days"),
                   within.on);
    // Position 0 of the columns is the supplier and position 1 the amount. When the preset has
    // neither, both boxes start on the first heading, which problem() refuses once the rule is on.
    m_supplier =
        headingBox(m_headings, within.columns.value(0), QStringLiteral("supplier"), false, this);
    m_withinAmount = headingBox(m_headings, within.columns.value(1), QStringLiteral("withinAmount"),
                                false, this);
    m_date = headingBox(m_headings, within.dateColumn, QStringLiteral("dateColumn"), false, this);
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("days"));
    // The range is set before the value, because the spin box limits what it is given: 4000 days
    // would show as 3660.
    m_days->setRange(0, 3660);
    m_days->setValue(within.days);
    form->addRow(QStringLiteral("Supplier:"), m_supplier);
    form->addRow(QStringLiteral("Amount:"), m_withinAmount);
    form->addRow(QStringLiteral("Date:"), m_date);
    form->addRow(QStringLiteral("Days:"), m_days);

    form =
        ruleBox(RuleKind::Reference,
                QStringLiteral("&References that agree in their letters and digits"), reference.on);
    m_reference = headingBox(m_headings, reference.columns.value(0), QStringLiteral("reference"),
                             false, this);
    form->addRow(QStringLiteral("Reference:"), m_reference);

    auto *common = new QFormLayout;
    // The one box that offers "(none)", so the amount at risk may be left open. Its start value
    // comes from the same-values preset, though the choice applies to all three rules.
    m_atRisk =
        headingBox(m_headings, same.amountColumn, QStringLiteral("atRiskColumn"), true, this);
    common->addRow(QStringLiteral("Amount at &risk from:"), m_atRisk);
    layout->addLayout(common);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so OK reaches the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::vector<Preset> DuplicateRulesDialog::presets() const
{
    // The amount and date boxes exist once and are written into each of the three presets,
    // including those that are off.
    const QString amount = m_atRisk->currentData().toString();
    const QString date = m_date->currentData().toString();
    Preset same;
    same.kind = RuleKind::SameValues;
    same.on = m_on[0]->isChecked();
    for (int i = 0; i < m_sameColumns->count(); ++i) {
        if (m_sameColumns->item(i)->checkState() == Qt::Checked)
            same.columns << m_sameColumns->item(i)->text();
    }
    same.dateColumn = date;
    same.amountColumn = amount;
    Preset within;
    within.kind = RuleKind::WithinDays;
    within.on = m_on[1]->isChecked();
    // The order, supplier then amount, must match the constructor and problem().
    within.columns = {m_supplier->currentData().toString(),
                      m_withinAmount->currentData().toString()};
    within.dateColumn = date;
    within.amountColumn = amount;
    within.days = m_days->value();
    Preset reference;
    reference.kind = RuleKind::Reference;
    reference.on = m_on[2]->isChecked();
    reference.columns = {m_reference->currentData().toString()};
    reference.dateColumn = date;
    reference.amountColumn = amount;
    return {same, within, reference};
}

QString DuplicateRulesDialog::problem() const
{
    // Tested first, since without headings no choice in the dialog could help.
    if (m_headings.isEmpty())
        return QStringLiteral("The ledger has no columns to compare.");
    const std::vector<Preset> rules = presets();
    if (std::none_of(rules.begin(), rules.end(), [](const Preset &p) { return p.on; }))
        return QStringLiteral("Choose at least one rule.");
    // The fixed positions hold because presets() returns three rules, the second with two columns.
    // Rules that are off are not examined, so their columns may be incomplete or equal.
    if (rules[0].on && rules[0].columns.isEmpty())
        return QStringLiteral("Tick the columns whose values must be the same.");
    if (rules[1].on && rules[1].columns[0] == rules[1].columns[1])
        return QStringLiteral("The supplier and the amount must be two different columns.");
    return {};
}

void DuplicateRulesDialog::accept()
{
    // Returning without the base call keeps the dialog open with the user's choices intact.
    if (const QString why = problem(); !why.isEmpty()) {
        showMessage(why, windowTitle());
        return;
    }
    QDialog::accept();
}

} // namespace tabulo
