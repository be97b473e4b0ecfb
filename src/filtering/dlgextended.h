#pragma once

#include "filtering/filterengine.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The extended filter/sort dialog: one filter and sort step on the ledger grid with any
// comparison, built from the cell that was right-clicked (ledgerMenuRow, ledgerMenuCol
// of the context). OK pushes the step and applies it on top of what the ledger shows;
// Cancel changes nothing. Every control carries its name as objectName.
namespace tabulo::filtering {

class DlgExtended final : public QDialog
{
    Q_OBJECT

public:
    explicit DlgExtended(FilterContext &context, QWidget *parent = nullptr);
    ~DlgExtended() override;

    // The name shown for a column data type code.
    static QString dataTypeName(int code);
    // The first ledger column from 2 on, hidden or not, with that title; -1 when none.
    int columnForTitle(const QString &title) const;
    // A value box's date text was rewritten since the last OK.
    bool valuesChangedByProgram() const { return m_valuesChangedByProgram; }

    static QString columnHelp();
    static QString comparisonHelp();
    static QString valueHelp();
    static QString startHelp();

public Q_SLOTS:
    void showColumnDataType();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void comparisonPicked(int index);
    void toggleHelp();
    void okClicked();
    void completeDate(QLineEdit *box);
    bool dateTyped() const;
    int px(int twips) const;
    void place(QWidget *widget, int left, int top, int width, int height);

    FilterContext &m_context;
    bool m_valuesChangedByProgram = false;
    double m_twipsPerPixel = 15.0;

    QLabel *m_lblfield = nullptr;
    QComboBox *m_cmbFields = nullptr;
    QLabel *m_lblFieldType = nullptr;
    QLineEdit *m_txtDataType = nullptr;
    QLabel *m_label1 = nullptr;
    QComboBox *m_cmbComparisonOps = nullptr;
    QLabel *m_lblvalue1 = nullptr;
    QLineEdit *m_txtValue1 = nullptr;
    QLabel *m_lblvalue2 = nullptr;
    QLineEdit *m_txtValue2 = nullptr;
    QLabel *m_lblsort = nullptr;
    QRadioButton *m_optSortAsc = nullptr;
    QRadioButton *m_optSortDesc = nullptr;
    QRadioButton *m_optSortneither = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_cmdhelp = nullptr;
    QPlainTextEdit *m_txthelp = nullptr;
};

// Opens the dialog modally through the dialog seam; returns its result.
int showSortFilterOptions(FilterContext &context, QWidget *owner);

} // namespace tabulo::filtering
