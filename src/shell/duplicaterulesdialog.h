#pragma once

#include "duplicates/rulepresets.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QSpinBox;

// The rules of the Possible Duplicates check, each a preset the user may adjust: the
// columns of the same-values rule ticked among the ledger's headings, the supplier,
// amount, date column and days of the within-days rule, the reference column, and the
// column whose amounts are at risk.
namespace tabulo {

class GridModel;

class DuplicateRulesDialog final : public QDialog
{
    Q_OBJECT

public:
    // presets: the three rules in the order of duplicates::RuleKind.
    DuplicateRulesDialog(const GridModel &ledger, const std::vector<duplicates::Preset> &presets,
                         QWidget *parent = nullptr);

    // The rules as the dialog stands, in the order of duplicates::RuleKind.
    std::vector<duplicates::Preset> presets() const;
    // Why the rules as they stand cannot run; empty when they can.
    QString problem() const;

    QCheckBox *ruleOn(duplicates::RuleKind kind) const { return m_on[int(kind)]; }
    QListWidget *sameColumns() const { return m_sameColumns; }
    QComboBox *supplier() const { return m_supplier; }
    QComboBox *withinAmount() const { return m_withinAmount; }
    QComboBox *dateColumn() const { return m_date; }
    QSpinBox *days() const { return m_days; }
    QComboBox *reference() const { return m_reference; }
    QComboBox *atRiskColumn() const { return m_atRisk; }

    void accept() override;

private:
    QStringList m_headings;
    QCheckBox *m_on[3] = {};
    QListWidget *m_sameColumns = nullptr;
    QComboBox *m_supplier = nullptr;
    QComboBox *m_withinAmount = nullptr;
    QComboBox *m_date = nullptr;
    QSpinBox *m_days = nullptr;
    QComboBox *m_reference = nullptr;
    QComboBox *m_atRisk = nullptr;
};

} // namespace tabulo
