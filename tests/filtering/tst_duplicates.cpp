/*
 * Checks the search for possible duplicates on a ledger with planted groups, and what is built on
 * its result: the table, the saved steps, the marks and the rule presets. Expected groups and
 * amounts are worked out from the kLines table by small helpers of the test's own, not by the code
 * under test. Each line carries its index in a Line column, so a row can be traced back to its
 * line after sorting. The store tests write a file with one store object and read it with another,
 * and also check that a damaged file is left as it was.
 */
#include "duplicates/duplicatemarks.h"
#include "duplicates/duplicates.h"
#include "duplicates/resulttable.h"
#include "duplicates/rulepresets.h"
#include "ledgerfixture.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <set>

using namespace tabulo;
using namespace tabulo::duplicates;

namespace {

// The fixture's columns: 2 Line (the line's place in the fixture), 3 Date, 4 Supplier,
// 5 Reference, 6 Amount.
constexpr int kLine = 2;
constexpr int kDate = 3;
constexpr int kSupplier = 4;
constexpr int kReference = 5;
constexpr int kAmount = 6;

// The fields stay plain text, as a cell holds them, so that a line can have a date such as "soon"
// or the same amount written in two ways.
struct FixtureLine
{
    const char *date;
    const char *supplier;
    const char *reference;
    const char *amount;
};

// Duplicates of each rule's kind among lines that differ from them in one way each.
const FixtureLine kLines[] = {
    {"01/03/2024", "ACME", "A-100", "100.00"},  // 0: paid twice (with 1)
    {"05/03/2024", "ACME", "A-100", "100"},     // 1: the same amount written otherwise
    {"02/03/2024", "BETA", "A-100", "100.00"},  // 2: the same amount, another supplier
    {"03/03/2024", "ACME", "A-100", "100.01"},  // 3: 0.01 apart
    {"10/03/2024", "ACME", "B-7", "250.00"},    // 4: a chain 4, 6, 5
    {"22/03/2024", "ACME", "B-9", "250.00"},    // 5: 7 days after 6, loaded before it
    {"15/03/2024", "ACME", "B-8", "250.00"},    // 6: 5 days after 4
    {"30/03/2024", "ACME", "B-10", "250.00"},   // 7: 8 days after 5
    {"11/03/2024", "BETA", "B-11", "250.00"},   // 8: another supplier
    {"12/03/2024", "ACME", "B-12", "250.01"},   // 9: 0.01 apart
    {"20/03/2024", "GAMMA", "INV 77", "40.00"}, // 10: references alike: 11, 12, 10
    {"18/03/2024", "DELTA", "inv-00077", "41"}, // 11
    {"18/03/2024", "EPS", "Inv77", "42.00"},    // 12: the same day as 11, loaded after
    {"18/03/2024", "ZETA", "INV-770", "43.00"}, // 13: a zero that is no leading zero
    {"18/03/2024", "ETA", "INV-78", "44.00"},   // 14: one digit apart
    {"soon", "ACME", "", "250.00"},             // 15: no date, no reference
};
// Follows the table, so a new line is loaded without further change; the planted groups and
// expected sums below still have to be adjusted by hand.
constexpr int kLineCount = int(std::size(kLines));

// A ledger state loaded with kLines and sorted by amount. The sort matters: results that depended
// on row order instead of dates and file order would show up as wrong groups.
struct Fixture : test::LedgerState
{
    Fixture()
    {
        QList<QStringList> lines;
        for (int i = 0; i < kLineCount; ++i) {
            const FixtureLine &l = kLines[i];
            // The index goes first, into the Line column, which linesOf and rowOf read to get from
            // rows to lines and back.
            lines << QStringList{QString::number(i), l.date, l.supplier, l.reference, l.amount};
        }
        test::fillLedger(ledger,
                         {{"Line", text::DataType::Text},
                          {"Date", text::DataType::Date},
                          {"Supplier", text::DataType::Text},
                          {"Reference", text::DataType::Text},
                          {"Amount", text::DataType::Numeric}},
                         lines);
        // Sorted by amount, highest first: the rows no longer stand in file order.
        push(QStringLiteral("D"), kAmount, QString(), QString(), QString());
    }

    // The fixture lines of a group's rows, in the group's order.
    std::vector<int> linesOf(const Group &group) const
    {
        std::vector<int> out;
        for (const int row : group.rows)
            out.push_back(ledger.TextMatrix(row, kLine).toInt());
        return out;
    }

    // Finds where a line stands now. The row is good only until the next sort, and the search
    // needs the Line column in its original place, so it must not be used after a column move. A
    // line that is not there gives -1.
    int rowOf(int line) const
    {
        for (int row = kFirstDataRow; row < ledger.Rows(); ++row) {
            if (ledger.TextMatrix(row, kLine).toInt() == line)
                return row;
        }
        return -1;
    }
};

// The fixture line's amount in cents, read by hand.
qint64 cents(int line)
{
    // "100" has no point and gives 10000; "100.01" gives 100 * 100 + 1 = 10001. Padding with "00"
    // and cutting to two digits makes a fraction like "5" count as 50. This holds for amounts that
    // are not negative, as in the table.
    const QString text = QString::fromLatin1(kLines[line].amount);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : (text.mid(point + 1) + "00").left(2);
    return whole.toLongLong() * 100 + fraction.toLongLong();
}

QDate dateOf(int line)
{
    return QDate::fromString(QString::fromLatin1(kLines[line].date), "dd/MM/yyyy");
}

// The lines in the order a group lists them: by date, then by file order.
std::vector<int> byDate(std::vector<int> lines)
{
    std::sort(lines.begin(), lines.end(),
              [](int a, int b) { return dateOf(a) != dateOf(b) ? dateOf(a) < dateOf(b) : a < b; });
    return lines;
}

// The first line of a group counts as the genuine one and only those after it are at risk. For 4,
// 6, 5 that is 250.00 twice, or 50000 cents. The list must already be in group order, as the
// choice of the first line decides the sum.
qint64 atRiskCents(const std::vector<int> &ordered)
{
    qint64 sum = 0;
    for (std::size_t i = 1; i < ordered.size(); ++i)
        sum += cents(ordered[i]);
    return sum;
}

// Compares by value, with the expected number taken as hundredths, so the scale that the sum
// happens to have does not matter. An overflowed sum fails.
bool isCents(const text::AmountSum &sum, qint64 expected)
{
    return !sum.overflowed() && text::compareAmounts(sum.value(), {expected, 2}) == 0;
}

// The fields are the kind, the columns compared, the date column, the amount column and the number
// of days. Same values and Reference get 0 days.
const Rule kSameValues{RuleKind::SameValues, {kSupplier, kReference, kAmount}, kDate, kAmount, 0};
const Rule kWithin7{RuleKind::WithinDays, {kSupplier, kAmount}, kDate, kAmount, 7};
const Rule kReferences{RuleKind::Reference, {kReference}, kDate, kAmount, 0};

} // namespace

// Needed for the Rule column in unusableRulesFindNothing_data, which QTest stores in a QVariant.
Q_DECLARE_METATYPE(tabulo::duplicates::Rule)

class TestDuplicates final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalReference_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normal");
        QTest::newRow("case and punctuation") << "inv-00120/a"
                                              << "INV120A";
        QTest::newRow("each run of digits") << "007 A 0042"
                                            << "7A42";
        // Punctuation goes before the zeros are cut: "01-002" becomes "01002" and then "1002".
        // Cutting zeros first would give "12".
        QTest::newRow("punctuation joins digits") << "01-002"
                                                  << "1002";
        // A run made only of zeros keeps one, so "A000B" does not become the same as "AB".
        QTest::newRow("zeros alone") << "A000B"
                                     << "A0B";
        QTest::newRow("zero at end") << "INV-0"
                                     << "INV0";
        QTest::newRow("inner zeros kept") << "INV-770"
                                          << "INV770";
        QTest::newRow("nothing left") << " -/ "
                                      << "";
    }
    void normalReference()
    {
        QFETCH(QString, text);
        QFETCH(QString, normal);
        QCOMPARE(duplicates::normalReference(text), normal);
    }

    // Each rule finds exactly the planted groups, in order, with their amounts at risk.
    void eachRuleFindsItsPlantedGroups_data()
    {
        // The rule is an index into the list in the test function. Planted lines are given in
        // index order, and byDate puts them in the order a group has.
        QTest::addColumn<int>("rule");
        QTest::addColumn<QList<QList<int>>>("planted");
        QTest::newRow("same values") << 0 << QList<QList<int>>{{0, 1}};
        QTest::newRow("within 7 days") << 1 << QList<QList<int>>{{0, 1}, {4, 5, 6}};
        // Case, punctuation and leading zeros are ignored, so "INV 77", "inv-00077" and "Inv77"
        // agree, while "INV-770" and "INV-78" differ.
        QTest::newRow("references") << 2 << QList<QList<int>>{{0, 1, 2, 3}, {10, 11, 12}};
    }
    void eachRuleFindsItsPlantedGroups()
    {
        QFETCH(int, rule);
        QFETCH(QList<QList<int>>, planted);
        Fixture f;
        const std::vector<Rule> rules{kSameValues, kWithin7, kReferences};
        const Result result = findDuplicates(f.ledger, {rules[std::size_t(rule)]});
        QCOMPARE(int(result.groups.size()), int(planted.size()));
        // A set, because the whole amount counts a line once however many groups it is in.
        std::set<int> atRisk;
        for (int g = 0; g < planted.size(); ++g) {
            const Group &group = result.groups[std::size_t(g)];
            const std::vector<int> expected =
                byDate(std::vector<int>(planted[g].begin(), planted[g].end()));
            QCOMPARE(f.linesOf(group), expected);
            // Only one rule is passed in, so the group's rule index is 0 whichever rule is being
            // tested.
            QCOMPARE(group.rule, 0);
            QVERIFY(isCents(group.atRisk, atRiskCents(expected)));
            QCOMPARE(group.unreadAmounts, 0);
            // Leaves out the first line of the group, which is not at risk.
            atRisk.insert(expected.begin() + 1, expected.end());
        }
        qint64 whole = 0;
        for (const int line : atRisk)
            whole += cents(line);
        QVERIFY(isCents(result.wholeAtRisk, whole));
    }

    // The texts a group agrees on: amounts by value, the chain's first date, the
    // reference as compared.
    void groupTexts()
    {
        Fixture f;
        const Result result = findDuplicates(f.ledger, {kSameValues, kWithin7, kReferences});
        // One group from the first rule and two from each of the others, listed in the order of
        // the rules. Index 2 is therefore the chain and index 4 the INV77 group.
        QCOMPARE(int(result.groups.size()), 5);
        // The cells read "100.00" and "100"; the group shows the value in its shortest form.
        QCOMPARE(result.groups[0].texts, (QStringList{"ACME", "A-100", "100"}));
        QCOMPARE(result.groups[2].texts, (QStringList{"ACME", "250", "10/03/2024"}));
        QCOMPARE(result.groups[4].texts, QStringList{"INV77"});
        QCOMPARE(result.groups[4].rule, 2);
        // Both groups come from the same rule and the same supplier, so the key has to take in
        // more than those two.
        QVERIFY(result.groups[1].key() != result.groups[2].key());
    }

    // A line in groups of several rules is at risk once in the whole.
    void wholeAmountCountsALineOnce()
    {
        Fixture f;
        const Result result = findDuplicates(f.ledger, {kSameValues, kWithin7, kReferences});
        // Lines at risk: 1 (in three groups), 6 and 5 (the chain), 2, 3 (references
        // A100), 12 and 10 (references INV77).
        qint64 whole = 0;
        for (const int line : {1, 6, 5, 2, 3, 12, 10})
            whole += cents(line);
        QVERIFY(isCents(result.wholeAtRisk, whole));
        QCOMPARE(whole, qint64(88201));
    }

    // Only shown lines take part; hiding one line of a pair ends the pair.
    void hiddenLinesTakeNoPart()
    {
        Fixture f;
        f.ledger.setRowHidden(f.rowOf(1), true);
        const Result result = findDuplicates(f.ledger, {kSameValues, kWithin7});
        QCOMPARE(int(result.groups.size()), 1);
        QCOMPARE(f.linesOf(result.groups[0]), (std::vector<int>{4, 6, 5}));
    }

    void unusableRulesFindNothing_data()
    {
        QTest::addColumn<Rule>("rule");
        // A column of -1 means that the rule has none. Each of these rules must give an empty
        // result instead of an error.
        QTest::newRow("no columns") << Rule{RuleKind::SameValues, {}, -1, kAmount, 0};
        QTest::newRow("column past the grid") << Rule{RuleKind::SameValues, {99}, -1, -1, 0};
        QTest::newRow("within days without a date")
            << Rule{RuleKind::WithinDays, {kSupplier, kAmount}, -1, kAmount, 7};
        QTest::newRow("negative days")
            << Rule{RuleKind::WithinDays, {kSupplier, kAmount}, kDate, kAmount, -1};
    }
    void unusableRulesFindNothing()
    {
        QFETCH(Rule, rule);
        Fixture f;
        QVERIFY(findDuplicates(f.ledger, {rule}).groups.empty());
    }

    // An amount cell that holds no amount is counted, not added.
    void unreadAmountsAreCounted()
    {
        Fixture f;
        // Both cells get the same unreadable text, so the two lines still agree on the amount
        // column and still form a group.
        f.ledger.setTextMatrix(f.rowOf(1), kAmount, QStringLiteral("n/a"));
        f.ledger.setTextMatrix(f.rowOf(0), kAmount, QStringLiteral("n/a"));
        const Rule rule{RuleKind::SameValues, {kSupplier, kReference, kAmount}, kDate, kAmount, 0};
        const Result result = findDuplicates(f.ledger, {rule});
        QCOMPARE(int(result.groups.size()), 1);
        QCOMPARE(f.linesOf(result.groups[0]), (std::vector<int>{0, 1}));
        // The count is 1 and not 2, because only the line at risk is asked for its amount.
        QCOMPARE(result.groups[0].unreadAmounts, 1);
        QCOMPARE(result.unreadAmounts, 1);
    }

    // The table a window, a print and a sheet show: a row a group, the whole after.
    void resultTableListsTheGroups()
    {
        Fixture f;
        const std::vector<Rule> rules{kSameValues, kWithin7};
        const Result result = findDuplicates(f.ledger, rules);
        // The function passed in decides which groups show as marked. Only the chain has ACME and
        // three rows, so only the last row is marked.
        const ResultTable table = resultTable(f.ledger, rules, result, [](const Group &g) {
            return g.texts.front() == QStringLiteral("ACME") && g.rows.size() == 3;
        });
        QCOMPARE(int(table.rows.size()), 3);
        QCOMPARE(table.rows[0],
                 (QStringList{"Supplier, Reference, Amount", "ACME, A-100, 100", "2", "100.00"}));
        QCOMPARE(table.rows[2], (QStringList{"Supplier, Amount within 7 days",
                                             "ACME, 250, 10/03/2024", "3", "500.00"}));
        QCOMPARE(table.marked, (std::vector<bool>{false, false, true}));
        // Lines 0, 1 (in two groups), 4, 5 and 6; at risk 1, 6 and 5.
        QCOMPARE(table.summary,
                 QStringLiteral("3 groups of possible duplicates, 5 lines: 600.00 at risk"));
        QCOMPARE(resultTable(f.ledger, {}, Result{}).summary,
                 QStringLiteral("No possible duplicates"));
        // Five hundredths below zero: the sign must survive although the whole part is 0.
        text::AmountSum sum;
        sum.add({-5, 2});
        QCOMPARE(atRiskText(sum, 2), QStringLiteral("-0.05 (and 2 lines without an amount)"));
    }

    // A step's values read back as the step on the columns where they stand now.
    void stepValuesFollowTheColumns()
    {
        Fixture f;
        // The key holds characters that the step values also use as separators, so it comes back
        // intact only if they are escaped. The literal is in two pieces because C is a hex digit
        // and would otherwise be read as part of \x1f.
        const QString key = QStringLiteral("A;B/\x1f"
                                           "C");
        const Step one{{kWithin7}, key, false};
        const Step two{{kWithin7, kReferences}, std::nullopt, true};
        // The values are written before the column move and read after it, so they must identify
        // columns by something other than position.
        const StepValues oneValues = stepValues(f.ledger, one);
        const StepValues twoValues = stepValues(f.ledger, two);
        f.ledger.MoveColumn(kAmount, kLine);
        // Moving Amount from 6 to 2 shifts columns 2 to 5 one to the right: Date goes from 3 to 4
        // and Supplier from 4 to 5. The comparison adds 1 or 0.
        const auto moved = [](int col) { return col == kAmount ? kLine : col + (col >= kLine); };
        const auto movedRule = [&](Rule rule) {
            for (int &col : rule.columns)
                col = moved(col);
            rule.dateColumn = moved(rule.dateColumn);
            rule.amountColumn = moved(rule.amountColumn);
            return rule;
        };
        QCOMPARE(readStepValues(f.ledger, oneValues.value1, oneValues.value2),
                 std::optional<Step>(Step{{movedRule(kWithin7)}, key, false}));
        QCOMPARE(readStepValues(f.ledger, twoValues.value1, twoValues.value2),
                 std::optional<Step>(
                     Step{{movedRule(kWithin7), movedRule(kReferences)}, std::nullopt, true}));
        QCOMPARE(ruleWords(f.ledger, movedRule(kWithin7)),
                 QStringLiteral("Supplier, Amount within 7 days"));
        // Values that do not make a whole step must give no step, not a partial one. Among them
        // are a column 99 that the grid lacks, a kind called "Nothing", and two rules in one value
        // against one in the other.
        for (const auto &[v1, v2] : {std::pair<QString, QString>{"Within days:2", "7;3;6"},
                                     {"Same values:2,99", "0;;"},
                                     {"Nothing:2", "0;;"},
                                     {"Same values:2", "x;;"},
                                     {"Same values:2", "0;"},
                                     {"Same values:2/Reference:3", "0;;"},
                                     {"Same values:2/Reference:3", "0;;;key/0;;"},
                                     {"Same values:2", "0;;/0;;"}})
            QVERIFY2(!readStepValues(f.ledger, v1, v2), qPrintable(v1 + " / " + v2));
    }

    // A mark outlives the store that wrote it, leaves its group out, and lets go of
    // the group once it gains a line.
    void markKeptAcrossARestart()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("marks.dat");
        Fixture f;
        const QString rule = ruleWords(f.ledger, kWithin7);
        // Taken before the grid is changed further down, so it keeps standing for the chain of
        // three lines.
        Group chain = findDuplicates(f.ledger, {kWithin7}).groups[1];
        {
            MarkStore store(path);
            QCOMPARE(store.load(), QString());
            // The report type contains a tab, which also separates the fields in the file. The
            // name must be escaped on writing, and a look-up for "GL" alone must not find it.
            QCOMPARE(store.mark(QStringLiteral("GL\tTB"), rule, chain), QString());
        }
        // The first store has been destroyed by now, so what this one knows comes from the file.
        MarkStore again(path);
        QCOMPARE(again.load(), QString());
        QVERIFY(again.isMarked(QStringLiteral("GL\tTB"), rule, chain));
        QVERIFY(!again.isMarked(QStringLiteral("GL"), rule, chain));
        const auto leaveOut = [&](const Group &g) {
            return again.isMarked(QStringLiteral("GL\tTB"), rule, g);
        };
        Result result = findDuplicates(f.ledger, {kWithin7}, leaveOut);
        QCOMPARE(int(result.groups.size()), 1);
        QVERIFY(isCents(result.wholeAtRisk, cents(1)));

        // The chain gains two lines: 15 on 25/03/2024 and 7 moved to 29/03/2024.
        f.ledger.setTextMatrix(f.rowOf(7), kDate, QStringLiteral("29/03/2024"));
        f.ledger.setTextMatrix(f.rowOf(15), kDate, QStringLiteral("25/03/2024"));
        result = findDuplicates(f.ledger, {kWithin7}, leaveOut);
        // The mark was made for three lines. The chain now has five, so it no longer fits the mark
        // and the group is reported again.
        QCOMPARE(int(result.groups.size()), 2);
        QCOMPARE(f.linesOf(result.groups[1]), (std::vector<int>{4, 6, 5, 15, 7}));

        QCOMPARE(again.unmark(QStringLiteral("GL\tTB"), rule, chain), QString());
        // Reads the file once more, to show that unmark changed it and not just the store in
        // memory.
        MarkStore third(path);
        QCOMPARE(third.load(), QString());
        QVERIFY(third.marks().empty());
    }

    // The rules' presets outlive the store that wrote them, by report type, and find
    // their columns by heading wherever a layout has put them.
    void presetsKeptAcrossARestart()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("rules.dat");
        Fixture f;
        const std::vector<Preset> saved{presetOf(f.ledger, kWithin7),
                                        presetOf(f.ledger, kReferences, false)};
        // A preset holds headings in place of column numbers, which is what lets it find its
        // columns after a move.
        QCOMPARE(saved[0].columns, (QStringList{"Supplier", "Amount"}));
        {
            PresetStore store(path);
            QCOMPARE(store.load(), QString());
            QCOMPARE(store.save(QStringLiteral("GL\tTB"), saved), QString());
            // Saving under a second report type must leave the presets of the first in place,
            // which the checks after reloading confirm.
            QCOMPARE(store.save(QStringLiteral("AP"), {saved[1]}), QString());
        }
        PresetStore again(path);
        QCOMPARE(again.load(), QString());
        QCOMPARE(again.presets(QStringLiteral("GL\tTB")), saved);
        QCOMPARE(again.presets(QStringLiteral("AP")), std::vector<Preset>{saved[1]});
        QVERIFY(again.presets(QStringLiteral("GL")).empty());

        f.ledger.MoveColumn(kAmount, kLine);
        const std::optional<Rule> rule = ruleOf(f.ledger, saved[0]);
        QVERIFY(rule);
        // Supplier has shifted one to the right and Amount stands where Line was. The order is
        // that of the preset, not that of the grid.
        QCOMPARE(rule->columns, (std::vector<int>{kSupplier + 1, kLine}));
        QCOMPARE(rule->dateColumn, kDate + 1);
        QCOMPARE(rule->days, 7);
        // With its heading renamed, Amount cannot be found. The preset then gives no rule at all,
        // since a rule on Supplier alone would compare something else.
        f.ledger.setTextMatrix(kHeadingRow, kLine, QStringLiteral("Net"));
        QVERIFY(!ruleOf(f.ledger, saved[0]));

        // A damaged file is reported and not written over.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // One line at the top and three saved presets make four lines, so this one is the fifth,
        // the number the message has to give.
        file.write("GL\tno such kind\ton\t0\t\t\tX\n");
        file.close();
        PresetStore damaged(path);
        const QString message = damaged.load();
        QVERIFY(message.contains(QStringLiteral("line 5 is damaged")));
        // One bad line makes the whole store unusable: even the intact presets of AP are not
        // returned, and saving answers with the same message instead of writing.
        QVERIFY(damaged.presets(QStringLiteral("AP")).empty());
        QCOMPARE(damaged.save(QStringLiteral("AP"), saved), message);
    }

    // A store that cannot be read is reported, marks nothing and is not written over.
    void unreadableStore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The cases fail at different stages: the first line, the number of fields, an unknown
        // escape, and bytes that are not valid UTF-8.
        QTest::newRow("not the store") << QByteArray("hello\n");
        QTest::newRow("damaged line") << QByteArray("Tabulo not-a-duplicate marks 1\nGL\tx\n");
        QTest::newRow("bad escape")
            << QByteArray("Tabulo not-a-duplicate marks 1\nGL\tR\t2\tA\\q\n");
        QTest::newRow("not UTF-8") << QByteArray("Tabulo not-a-duplicate marks 1\n\xff\n");
    }
    void unreadableStore()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath("marks.dat");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed so that the bytes are on disk before the store reads them, and so that the same
        // QFile can be opened again for reading at the end.
        file.close();
        Fixture f;
        const Group pair = findDuplicates(f.ledger, {kSameValues}).groups[0];
        MarkStore store(path);
        const QString message = store.load();
        QVERIFY(message.contains(QDir::toNativeSeparators(path)));
        QVERIFY(!store.readable());
        QVERIFY(!store.isMarked("GL", "R", pair));
        // mark repeats the message from load, so a caller learns why nothing was saved. The bytes
        // compared below show that the file was not touched.
        QCOMPARE(store.mark("GL", "R", pair), message);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
};

// Supplies main and runs the slots. The moc file is included after it because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
