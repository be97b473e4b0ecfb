/*
 * Turns each valid rule into a sorted array of lines in which a group is a run of neighbours, then
 * adds up the amounts of the lines after the first in each run. A reader per column gives a shown
 * row's cell as a token; the tokens but the last are folded into one 32-bit prefix, so that
 * sorting compares numbers and not texts. The readers are kept until the runs are closed, as they
 * also give the group's texts. Groups pass leaveOut before their rows are flagged, and a last pass
 * over the flags makes the overall total. The grid must not change meanwhile, as views into its
 * texts serve as map keys.
 */
#include "duplicates/duplicates.h"

#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "text/values.h"

#include <QDate>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tabulo::duplicates {

namespace {

// A date that reads as none: such lines sort after every dated line of their group.
constexpr std::int32_t kNoDate = std::numeric_limits<std::int32_t>::max();

// What one line holds in one of a rule's columns: an amount (its units at the column's
// scale) or a text, interned.
struct Token
{
    // An interned number for a text, the bits of the signed units for an amount. Tokens are
    // compared within one column, where equal bits mean equal values.
    std::uint64_t value = 0;
    // Keeps the text numbered 5 apart from an amount of 5 units.
    bool text = false;
    bool operator==(const Token &) const = default;
};

struct TokenHash
{
    std::size_t operator()(const Token &t) const
    {
        return std::hash<std::uint64_t>()(t.value * 2 + (t.text ? 1 : 0));
    }
};

// The values of one of a rule's columns, each text given a number of its own.
class ColumnReader final
{
public:
    // A reference column takes no numbers even where the grid has them, so that a cell such as
    // "00120" is compared as the text "120".
    ColumnReader(const GridModel &grid, int col, bool references)
        : m_grid(grid), m_col(col), m_references(references),
          m_numbers(references ? nullptr : grid.numbers(col))
    {
    }

    // The line's token; nullopt for an empty cell.
    std::optional<Token> read(int row)
    {
        if (m_numbers) {
            switch (m_numbers->kind(row)) {
            case ColumnNumbers::Kind::Blank:
                return std::nullopt;
            case ColumnNumbers::Kind::Amount:
                return Token{std::uint64_t(m_numbers->units(row)), false};
            // A cell without an amount in a column of numbers goes on to be compared by its text
            // below.
            case ColumnNumbers::Kind::Other:
                break;
            }
        }
        const QByteArrayView raw = m_grid.textUtf8(row, m_col);
        // Empty means no bytes at all: in a text column a single space is a value like another.
        if (raw.isEmpty())
            return std::nullopt;
        if (m_references) {
            const QString normal = normalReference(QString::fromUtf8(raw));
            // A reference of punctuation alone, such as "--", normalises to nothing; given a
            // token, it would agree with every other such cell.
            if (normal.isEmpty())
                return std::nullopt;
            // The normalised text is a temporary, so this map owns its keys where m_texts holds
            // views.
            return Token{intern(m_owned, normal.toStdString()), true};
        }
        return Token{intern(m_texts, std::string_view(raw.data(), std::size_t(raw.size()))), true};
    }

    // A number of 32 bits for a token: texts keep theirs, amounts are given one.
    std::uint32_t idOf(const Token &token)
    {
        // Texts and amounts draw on the same counter, so no two distinct tokens of a column share
        // a number: after three texts (0, 1, 2) the next new amount gets 3. The counter has 32
        // bits, as the prefix packs two such numbers into 64.
        if (token.text)
            return std::uint32_t(token.value);
        const auto [at, added] = m_amounts.try_emplace(token.value, m_next);
        m_next += added ? 1 : 0;
        return at->second;
    }

    // The group's text for the token of its first row.
    QString text(int row) const
    {
        if (m_numbers && m_numbers->kind(row) == ColumnNumbers::Kind::Amount) {
            text::Amount a = m_numbers->amount(row);
            // Trailing zeros go so that one value gives one text whatever its scale: 120000 at
            // scale 2 becomes 12000 at 1, then 1200 at 0. The test on the scale also ends the loop
            // for an amount of zero.
            while (a.scale > 0 && a.units % 10 == 0) {
                a.units /= 10;
                --a.scale;
            }
            return text::plainAmount(a);
        }
        const QString text = m_grid.TextMatrix(row, m_col);
        return m_references ? normalReference(text) : text;
    }

private:
    template <typename Map, typename Key> std::uint32_t intern(Map &map, Key &&key)
    {
        // The counter moves on only for a new key; a known one returns the number it was first
        // given.
        const auto [at, added] = map.try_emplace(std::forward<Key>(key), m_next);
        m_next += added ? 1 : 0;
        return at->second;
    }

    const GridModel &m_grid;
    int m_col;
    bool m_references;
    // Null for references and where the grid gives no numbers for the column; its cells are then
    // read as texts.
    const ColumnNumbers *m_numbers;
    std::uint32_t m_next = 0;
    // The views point into the grid's texts, which a search does not change.
    std::unordered_map<std::string_view, std::uint32_t> m_texts;
    std::unordered_map<std::string, std::uint32_t> m_owned;
    std::unordered_map<std::uint64_t, std::uint32_t> m_amounts;
};

// Ledgers hold few distinct dates among many lines: each text is read once.
class DayReader final
{
public:
    DayReader(const GridModel &grid, int col) : m_grid(grid), m_col(col) {}

    std::int32_t read(int row)
    {
        // Without a date column all lines get the same day, so that file order alone decides
        // within a group.
        if (m_col < 0)
            return 0;
        const QByteArrayView raw = m_grid.textUtf8(row, m_col);
        const std::string_view key(raw.data(), std::size_t(raw.size()));
        if (const auto found = m_known.find(key); found != m_known.end())
            return found->second;
        const std::optional<QDate> date = raw.isEmpty() ? std::nullopt : text::readDate(raw);
        // Julian days count on across months, so a difference is a number of days: 31 January to 2
        // February is 2. A text that is no date is remembered as well and not parsed again.
        const std::int32_t day = date ? std::int32_t(date->toJulianDay()) : kNoDate;
        m_known.emplace(key, day);
        return day;
    }

private:
    const GridModel &m_grid;
    int m_col;
    std::unordered_map<std::string_view, std::int32_t> m_known;
};

struct Line
{
    std::uint32_t prefix; // the rule's columns but the last, as one number
    // Kept as a token, since it can be compared as it is and needs no number from idOf. For a rule
    // of one column it is the whole key and prefix stays 0.
    Token last;           // the last column's token
    std::int32_t day;
    std::uint32_t place; // file order
    int row;
};

// Leaves the day out: dates order the lines of a key, and the chain of a WithinDays rule is tested
// apart.
bool sameKey(const Line &a, const Line &b)
{
    return a.prefix == b.prefix && a.last == b.last;
}

// Guards the indexing that follows: ruleLines takes n - 1 and so needs a column. A negative date
// or amount column means none, but WithinDays cannot do without its date, nor with other than two
// columns.
bool validRule(const GridModel &grid, const Rule &rule)
{
    const auto valid = [&](int col) { return col >= 0 && col < grid.Cols(); };
    if (rule.columns.empty() || !std::all_of(rule.columns.begin(), rule.columns.end(), valid))
        return false;
    if (rule.amountColumn >= 0 && !valid(rule.amountColumn))
        return false;
    if (rule.kind == RuleKind::WithinDays)
        return rule.columns.size() == 2 && valid(rule.dateColumn) && rule.days >= 0;
    if (rule.kind == RuleKind::Reference)
        return rule.columns.size() == 1 && (rule.dateColumn < 0 || valid(rule.dateColumn));
    return rule.dateColumn < 0 || valid(rule.dateColumn);
}

// The lines of the shown rows that take part in the rule, sorted by key, date and file
// order.
std::vector<Line> ruleLines(const GridModel &grid, const Rule &rule,
                            std::vector<ColumnReader> &readers)
{
    const bool references = rule.kind == RuleKind::Reference;
    for (const int col : rule.columns)
        readers.emplace_back(grid, col, references);
    DayReader days(grid, rule.dateColumn);
    // Numbers for pairs of prefix and next column, built up as rows are read.
    std::unordered_map<std::uint64_t, std::uint32_t> prefixes;
    std::vector<Line> lines;
    lines.reserve(std::size_t(std::max(0, grid.Rows() - kFirstDataRow)));
    const std::size_t n = readers.size();
    std::vector<Token> tokens(n);
    for (int row = kFirstDataRow; row < grid.Rows(); ++row) {
        if (grid.RowHidden(row))
            continue;
        bool complete = true;
        // Stops at the first empty cell. The tokens left from an earlier row do no harm, as a
        // complete row overwrites them all.
        for (std::size_t k = 0; k < n && complete; ++k) {
            const std::optional<Token> token = readers[k].read(row);
            complete = token.has_value();
            if (complete)
                tokens[k] = *token;
        }
        if (!complete)
            continue;
        const std::int32_t day = days.read(row);
        // Under the other rules an undated line stays in and sorts last. Here it has no place in a
        // chain, and kNoDate would spoil the gaps between days.
        if (rule.kind == RuleKind::WithinDays && day == kNoDate)
            continue;
        // Folds the columns but the last into one number. Ids 4, 7, 2 go as 4, then the number of
        // the pair (4, 7), say 0, then the number of the pair (0, 2). One map serves all depths,
        // as lines of a rule are compared at the same depth, where equal numbers come only from
        // equal pairs.
        std::uint32_t prefix = 0;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const std::uint32_t id = readers[k].idOf(tokens[k]);
            if (k == 0) {
                prefix = id;
                continue;
            }
            const std::uint64_t pair = (std::uint64_t(prefix) << 32) | id;
            // The size is taken before the insertion, so a new pair gets the next free number.
            prefix = prefixes.try_emplace(pair, std::uint32_t(prefixes.size())).first->second;
        }
        lines.push_back({prefix, tokens[n - 1], day, grid.rowPlace(row), row});
    }
    // The order between keys means nothing and only brings equal ones together. Day and place
    // matter: they decide which line comes first in a group and so is not at risk.
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (a.last.text != b.last.text)
            return b.last.text;
        if (a.last.value != b.last.value)
            return a.last.value < b.last.value;
        if (a.day != b.day)
            return a.day < b.day;
        return a.place < b.place;
    });
    return lines;
}

// Adds a line's amount to a sum; false when its cell holds no amount.
bool addAmount(const GridModel &grid, const ColumnNumbers *numbers,
               const text::AmountReader &reader, int col, int row, text::AmountSum &sum)
{
    // A blank cell adds nothing and still returns true, so it is not counted as unread. An Other
    // cell gets a second chance with the text reader.
    if (numbers) {
        switch (numbers->kind(row)) {
        case ColumnNumbers::Kind::Blank:
            return true;
        case ColumnNumbers::Kind::Amount:
            sum.add(numbers->amount(row));
            return true;
        case ColumnNumbers::Kind::Other:
            break;
        }
    }
    text::Amount amount;
    switch (reader.read(grid.textUtf8(row, col), &amount)) {
    case text::AmountRead::Number:
        sum.add(amount);
        return true;
    case text::AmountRead::Blank:
        return true;
    default:
        return false;
    }
}

} // namespace

// Zeros that open a run of digits are held back until another digit makes them droppable, or a
// letter or the end shows the run to be zeros alone and one "0" is written. As punctuation does
// not end a run, "10-05" reads "1005" and "A0-0B" reads "A0B".
QString normalReference(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool inDigits = false;
    bool leading = false; // still in the zeros that open a run of digits
    for (const QChar c : text) {
        // Digits of other scripts pass too and are kept as they stand; only the ASCII 0 counts as
        // a leading zero.
        if (c.isDigit()) {
            if (!inDigits) {
                inDigits = true;
                leading = true;
            }
            if (leading && c == QLatin1Char('0'))
                continue;
            leading = false;
            out += c;
        } else if (c.isLetter()) {
            if (inDigits && leading)
                out += QLatin1Char('0');
            inDigits = false;
            out += c.toUpper();
        }
        // Any other character is dropped and does not end a run of digits.
    }
    if (inDigits && leading)
        out += QLatin1Char('0');
    return out;
}

QString Group::key() const
{
    // The separator keeps "A", "BC" apart from "AB", "C". Steps store this text to find their
    // group again, so another separator would part them from it.
    return texts.join(QChar(0x1f));
}

Result findDuplicates(const GridModel &grid, const std::vector<Rule> &rules,
                      const std::function<bool(const Group &)> &leaveOut)
{
    Result result;
    // One flag a grid row, shared by all rules: set when the row is at risk in some group that is
    // kept.
    std::vector<std::uint8_t> atRisk(std::size_t(std::max(0, grid.Rows())), 0);
    const text::AmountReader reader;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const Rule &rule = rules[r];
        // A skipped rule still holds its place, so Group::rule stays an index into the list as
        // given.
        if (!validRule(grid, rule))
            continue;
        std::vector<ColumnReader> readers;
        readers.reserve(rule.columns.size());
        const std::vector<Line> lines = ruleLines(grid, rule, readers);
        const ColumnNumbers *numbers =
            rule.amountColumn >= 0 ? grid.numbers(rule.amountColumn) : nullptr;
        std::vector<Group> found;
        // Makes a group of the lines from begin up to, but not including, end; a line alone is
        // none.
        const auto close = [&](std::size_t begin, std::size_t end) {
            if (end - begin < 2)
                return;
            Group group;
            group.rule = int(r);
            // The first line speaks for all, as the key columns agree by now.
            for (std::size_t k = 0; k < readers.size(); ++k)
                group.texts << readers[k].text(lines[begin].row);
            // One supplier and amount can have several chains; the first date tells their keys
            // apart.
            if (rule.kind == RuleKind::WithinDays)
                group.texts << grid.TextMatrix(lines[begin].row, rule.dateColumn);
            for (std::size_t i = begin; i < end; ++i) {
                const int row = lines[i].row;
                group.rows.push_back(row);
                if (i > begin && rule.amountColumn >= 0 &&
                    !addAmount(grid, numbers, reader, rule.amountColumn, row, group.atRisk))
                    ++group.unreadAmounts;
            }
            found.push_back(std::move(group));
        };
        std::size_t begin = 0;
        // Runs one past the last line so that the final group is closed too; that case is tested
        // first, before lines[i] is read.
        for (std::size_t i = 1; i <= lines.size(); ++i) {
            // The gap is measured from the line before, not from the first. With 7 days, the 1st,
            // 6th and 12th form one group (gaps 5 and 6) although 11 days lie between the ends;
            // the 20th, 8 days on, starts another.
            const bool ends =
                i == lines.size() || !sameKey(lines[i - 1], lines[i]) ||
                (rule.kind == RuleKind::WithinDays &&
                 std::int64_t(lines[i].day) - lines[i - 1].day > std::int64_t(rule.days));
            if (ends) {
                close(begin, i);
                begin = i;
            }
        }
        // Groups arrive in key order, which follows the interned numbers; this puts them in file
        // order.
        std::sort(found.begin(), found.end(), [&](const Group &a, const Group &b) {
            return grid.rowPlace(a.rows.front()) < grid.rowPlace(b.rows.front());
        });
        for (Group &group : found) {
            // The rows of a dropped group are not flagged here, though a group of another rule may
            // still flag them.
            if (leaveOut && leaveOut(group))
                continue;
            for (std::size_t i = 1; i < group.rows.size(); ++i)
                atRisk[std::size_t(group.rows[i])] = 1;
            result.groups.push_back(std::move(group));
        }
    }
    text::AmountSum whole;
    int unread = 0;
    for (const Group &group : result.groups) {
        const Rule &rule = rules[std::size_t(group.rule)];
        if (rule.amountColumn < 0)
            continue;
        const ColumnNumbers *numbers = grid.numbers(rule.amountColumn);
        // Groups of rows 3, 8, 9 and 3, 8 add rows 8 and 9 once each, with the amount column of
        // the first group to reach them. A group without an amount column leaves its flags set, so
        // that a later group can still count the row.
        for (std::size_t i = 1; i < group.rows.size(); ++i) {
            const int row = group.rows[i];
            if (!atRisk[std::size_t(row)])
                continue;
            atRisk[std::size_t(row)] = 0; // counted once
            if (!addAmount(grid, numbers, reader, rule.amountColumn, row, whole))
                ++unread;
        }
    }
    result.wholeAtRisk = whole;
    result.unreadAmounts = unread;
    return result;
}

} // namespace tabulo::duplicates
