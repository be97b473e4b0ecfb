#pragma once

#include "duplicates/duplicates.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tabulo {
class GridModel;
}

// The rules of the duplicates check as the user last set them, for each report type:
// each a preset that names its columns by their headings, so that it applies to every
// ledger of the type wherever a layout has put the columns. Kept in a file of the
// program's own beside tabulo.dat.
namespace tabulo::duplicates {

struct Preset
{
    RuleKind kind = RuleKind::SameValues;
    bool on = true;      // the check runs the rule
    QStringList columns; // headings, in the rule's order
    QString dateColumn;  // heading; empty: none
    QString amountColumn;
    int days = 0;

    bool operator==(const Preset &) const = default;
};

// The preset of a rule on the grid's columns.
Preset presetOf(const GridModel &grid, const Rule &rule, bool on = true);
// The rule of a preset on the grid's columns (the first data column of each heading);
// none when the grid lacks one of its headings.
std::optional<Rule> ruleOf(const GridModel &grid, const Preset &preset);

class PresetStore final
{
public:
    // tabulo_duplicate_rules.dat in the user's profile folder (the home folder where
    // there is none), as tabulo.dat.
    static QString defaultPath();

    explicit PresetStore(QString path = defaultPath());

    // Reads the file; the message for a file that cannot be read or is damaged (no
    // preset is then remembered, and none is written over the file until it reads
    // again). A missing file holds none.
    QString load();
    // The presets of a report type, in the order they were saved; none when there are
    // none.
    std::vector<Preset> presets(const QString &reportType) const;
    // Keeps these as the presets of the report type; the message when the file cannot
    // be written (or could not be read), the presets then as they were.
    QString save(const QString &reportType, const std::vector<Preset> &presets);

private:
    struct Entry
    {
        QString reportType;
        Preset preset;
    };
    QString m_path;
    bool m_readable = true;
    QString m_readMessage;
    std::vector<Entry> m_entries;
};

} // namespace tabulo::duplicates
