// The Possible Duplicates check of the ledger: its rules, its marks and its window.

#include "core/messages.h"
#include "duplicates/duplicatemarks.h"
#include "duplicates/rulepresets.h"
#include "grid/gridrows.h"
#include "reports/reportshost.h"
#include "shell/duplicaterulesdialog.h"
#include "shell/duplicateswindow.h"
#include "shell/frmanalyze.h"
#include "shell/longwork.h"
#include "shell/mdimain.h"
#include "widgets/dialogseam.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tabulo {

// Creates and loads the store on first use. The message from load() is kept in a member, because
// later calls return the same store without loading again.
duplicates::MarkStore &frmAnalyze::duplicateMarks()
{
    if (!m_duplicateMarks) {
        m_duplicateMarks = std::make_unique<duplicates::MarkStore>();
        m_duplicateMarksMessage = m_duplicateMarks->load();
    }
    return *m_duplicateMarks;
}

// A mark is looked up by report type, the rule's words for this ledger and the group.
// markDuplicates has to build the same three, or a mark that was set would not be found again.
bool frmAnalyze::duplicateMarked(const duplicates::Rule &rule, const duplicates::Group &group)
{
    return duplicateMarks().isMarked(m_program.reportType, duplicates::ruleWords(m_gridL3, rule),
                                     group);
}

QString frmAnalyze::markDuplicates(const duplicates::Rule &rule, const duplicates::Group &group,
                                   bool mark)
{
    duplicates::MarkStore &store = duplicateMarks();
    const QString words = duplicates::ruleWords(m_gridL3, rule);
    return mark ? store.mark(m_program.reportType, words, group)
                : store.unmark(m_program.reportType, words, group);
}

DuplicatesFound frmAnalyze::duplicatesFound(const std::vector<duplicates::Rule> &rules,
                                            bool showMarked)
{
    DuplicatesFound found;
    found.rules = rules;
    const LongWork work(m_main.work(), QStringLiteral("looking for possible duplicates"));
    // A search that may not start still returns the rules, but with no groups, marks or message
    // filled in.
    if (!work)
        return found;
    // Called for its side effect: the first call fills m_duplicateMarksMessage, which the next
    // line reads.
    duplicateMarks();
    found.message = m_duplicateMarksMessage;
    // The callback answers false only for a marked group while showMarked is off. group.rule is a
    // position in the rules passed in.
    found.result = duplicates::findDuplicates(m_gridL3, rules, [&](const duplicates::Group &group) {
        return !showMarked && duplicateMarked(rules[std::size_t(group.rule)], group);
    });
    // One flag for each group, in the order of the groups, so one index serves both lists.
    for (const duplicates::Group &group : found.result.groups)
        found.marked.push_back(duplicateMarked(rules[std::size_t(group.rule)], group));
    return found;
}

bool frmAnalyze::canFindDuplicates()
{
    // Columns 0 and 1 hold no data to compare, so the ledger needs at least a third column.
    if (CurrTab() != reports::Page::Ledger || m_gridL3.Cols() <= 2)
        return false;
    // One visible data row is enough; a ledger filtered down to nothing is refused.
    for (int row = kFirstDataRow; row < m_gridL3.Rows(); ++row) {
        if (!m_gridL3.RowHidden(row))
            return true;
    }
    return false;
}

void frmAnalyze::findDuplicates()
{
    if (!canFindDuplicates())
        return;
    duplicates::PresetStore presets;
    const QString unread = presets.load();
    std::vector<duplicates::Preset> kept = presets.presets(m_program.reportType);
    if (kept.empty())
        kept = duplicates::defaultPresets(m_gridL3);
    DuplicateRulesDialog dialog(m_gridL3, kept, &m_main);
    if (execDialog(dialog) != QDialog::Accepted)
        return;
    const std::vector<duplicates::Preset> chosen = dialog.presets();
    // Holds only the rules that are on and that ruleOf can build for this ledger. With the first
    // preset off, the second becomes rule 0, so positions here are not those of the presets.
    std::vector<duplicates::Rule> rules;
    for (const duplicates::Preset &preset : chosen) {
        if (!preset.on)
            continue;
        if (const std::optional<duplicates::Rule> rule = duplicates::ruleOf(m_gridL3, preset))
            rules.push_back(*rule);
    }
    // A message from load() skips the save, so presets that could not be read are not replaced by
    // this choice.
    QString message = unread.isEmpty() ? presets.save(m_program.reportType, chosen) : unread;
    if (rules.empty()) {
        showMessage(QStringLiteral("None of the rules names columns of this ledger."),
                    QStringLiteral("Possible Duplicates"));
        return;
    }
    // The constructor has already run the search and written the summary, so the message is added
    // below it. The next refresh writes the summary anew, without this message.
    auto *window = new DuplicatesWindow(std::move(rules), m_main, *this);
    if (!message.isEmpty())
        window->summaryLabel()->setText(window->summaryLabel()->text() + QLatin1Char('\n') +
                                        message);
    m_main.addChildWindow(window)->resize(m_main.mdiArea()->size() * 3 / 4);
}

} // namespace tabulo
