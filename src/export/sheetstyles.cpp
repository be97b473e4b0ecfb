/*
 * Rewrites number format codes and works out, once for a whole sheet, which workbook style a cell
 * gets. The StylePlan constructor cuts every column into runs of rows that share the same range
 * formats, then asks the caller's styleOf for the index of each pairing of own style and override
 * that a column can hold. Afterwards style() only looks up the row's run and reads a table, while
 * format() builds the look again through resolve(), the same path the constructor took, so the two
 * agree. Within resolve(), typedFormatCode() supplies the code where no range sets one, and
 * withRedNegatives() works on the result.
 */
#include "sheetstyles.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace tabulo::exporting {
namespace {

// The sections of a format code, split at the semicolons outside quotes, brackets and
// escapes.
QList<QStringView> sectionsOf(const QString &code)
{
    // The views point into code, so they hold only as long as that string does. The last section
    // is added after the loop, so even an empty code gives one section.
    QList<QStringView> sections;
    qsizetype from = 0;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (bracket) {
            bracket = c != QLatin1Char(']');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('[')) {
            bracket = true;
        } else if (c == QLatin1Char('\\')) {
            // Steps over the escaped character, so the semicolon of "\;" does not end a section.
            ++i;
        } else if (c == QLatin1Char(';')) {
            sections.append(QStringView(code).mid(from, i - from));
            from = i + 1;
        }
    }
    sections.append(QStringView(code).mid(from));
    return sections;
}

bool namesColour(QStringView section)
{
    // "[color" has no closing bracket so that numbered colours such as "[Color10]" match too.
    static const char *const kColours[] = {"[black]", "[blue]",  "[cyan]",   "[green]", "[magenta]",
                                           "[red]",   "[white]", "[yellow]", "[color"};
    const QString lower = section.toString().toLower();
    return std::any_of(std::begin(kColours), std::end(kColours),
                       [&](const char *colour) { return lower.contains(QLatin1String(colour)); });
}

} // namespace

QString typedFormatCode(std::uint8_t typed)
{
    // Date lies above 31, so it must be tested before the range check below turns it into General.
    if (typed == TypedFormat::Date)
        return QStringLiteral("dd-mmm-yyyy");
    if (typed == TypedFormat::General || typed > 31)
        return QStringLiteral("General");
    QString code = QStringLiteral("#,##0");
    // The value is one more than the number of decimals: 1 stays "#,##0", 3 adds a point and two
    // zeros.
    if (typed > 1)
        code += QLatin1Char('.') + QString(typed - 1, QLatin1Char('0'));
    return code;
}

bool isDateFormat(const QString &code)
{
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            // A colour or a condition; [h], [mm] and [ss] are elapsed times.
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                return false;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            // all_of is true for empty text, so "[]" has to be ruled out first. "[Red]" fails the
            // test and is stepped over whole; otherwise its "d" would make "[Red]0" a date.
            if (!inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar x) {
                    return x == QLatin1Char('h') || x == QLatin1Char('m') || x == QLatin1Char('s');
                }))
                return true;
            i = close;
        } else {
            const char16_t l = c.toLower().unicode();
            if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

QString withRedNegatives(const QString &code)
{
    if (isDateFormat(code))
        return code;
    const QList<QStringView> sections = sectionsOf(code);
    if (sections.size() == 1)
        return code + QStringLiteral(";[Red]-") + code;
    // From here on there are at least two sections, and the second is the one for negatives:
    // "0.00;(0.00)" becomes "0.00;[Red](0.00)". Further sections are copied unchanged.
    if (namesColour(sections[1]))
        return code;
    QString out;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(';');
        if (i == 1)
            out += QStringLiteral("[Red]");
        out += sections[i];
    }
    return out;
}

// Keeps a reference to own, which must outlive the plan; ranges, stylesByColumn and styleOf are
// used only during construction.
StylePlan::StylePlan(const std::vector<OwnStyle> &own, const std::vector<RangeFormat> &ranges,
                     const std::vector<std::vector<std::uint16_t>> &stylesByColumn,
                     bool negativesRed, const std::function<int(const CellFormat &)> &styleOf)
    : m_own(own), m_negativesRed(negativesRed)
{
    // Id 0 is the empty override, which overrideAt() also returns for a column outside the plan.
    m_overrides.emplace_back();
    // Equal overrides share one id, which keeps the style table small and lets neighbouring runs
    // be merged by comparing ids.
    auto intern = [this](const Override &o) {
        const auto it = std::find(m_overrides.begin(), m_overrides.end(), o);
        if (it != m_overrides.end())
            return std::uint16_t(it - m_overrides.begin());
        m_overrides.push_back(o);
        return std::uint16_t(m_overrides.size() - 1);
    };
    m_columns.resize(stylesByColumn.size());
    std::vector<const RangeFormat *> touching;
    std::vector<std::uint32_t> bounds;
    for (std::size_t col = 0; col < stylesByColumn.size(); ++col) {
        touching.clear();
        for (const RangeFormat &range : ranges) {
            if (int(col) >= range.col1 && int(col) <= range.col2)
                touching.push_back(&range);
        }
        // The override can change only at the first row of a range and just past its last. A range
        // over rows 2 to 4 gives the bounds 0, 2 and 5: nothing set, the range, nothing set. Row 0
        // is always among them, so each column has a segment from its top.
        bounds.assign(1, 0);
        for (const RangeFormat *range : touching) {
            bounds.push_back(std::uint32_t(range->row1));
            // The 1 is added after the conversion to unsigned, so even the largest int row does
            // not overflow.
            bounds.push_back(std::uint32_t(range->row2) + 1);
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        std::vector<Segment> &segments = m_columns[col];
        for (const std::uint32_t row : bounds) {
            Override o;
            // Ranges apply in list order and field by field: a later one that sets only bold
            // leaves the number format of an earlier one in place.
            for (const RangeFormat *range : touching) {
                if (row < std::uint32_t(range->row1) || row > std::uint32_t(range->row2))
                    continue;
                if (range->numberFormat)
                    o.numberFormat = range->numberFormat;
                if (range->bold)
                    o.bold = range->bold;
            }
            const std::uint16_t id = intern(o);
            if (segments.empty() || segments.back().override != id)
                segments.push_back({row, id});
        }
    }
    // The number of overrides is the width of a table row, so the table can be sized only after
    // every column has been interned.
    m_styles.assign(own.size() * m_overrides.size(), -1);
    for (std::size_t col = 0; col < stylesByColumn.size(); ++col) {
        for (const std::uint16_t s : stylesByColumn[col]) {
            // stylesByColumn does not say in which rows a style occurs, so it is paired with every
            // segment of its column.
            for (const Segment &segment : m_columns[col]) {
                int &style = m_styles[s * m_overrides.size() + segment.override];
                if (style < 0)
                    style = styleOf(resolve(s, segment.override));
            }
        }
    }
}

std::uint16_t StylePlan::overrideAt(int row, int col) const
{
    if (col < 0 || std::size_t(col) >= m_columns.size())
        return 0;
    const std::vector<Segment> &segments = m_columns[std::size_t(col)];
    // Finds the first segment that starts below the row; the one before it covers the row. With
    // starts 0, 2 and 5, row 3 stops at 5 and takes the segment from 2.
    const auto after = std::upper_bound(
        segments.begin(), segments.end(), std::uint32_t(row),
        [](std::uint32_t r, const Segment &segment) { return r < segment.firstRow; });
    return after == segments.begin() ? 0 : std::prev(after)->override;
}

CellFormat StylePlan::resolve(std::uint16_t own, std::uint16_t override) const
{
    const OwnStyle &s = m_own[own];
    const Override &o = m_overrides[override];
    CellFormat format;
    format.numberFormat = o.numberFormat ? *o.numberFormat : typedFormatCode(s.typed);
    // A range may set bold to false, which takes away the cell's own bold. The fill has no
    // override.
    format.bold = o.bold ? *o.bold : s.bold;
    format.fill = s.fill;
    // Done last, so that a code set by a range gets red negatives as well.
    if (m_negativesRed)
        format.numberFormat = withRedNegatives(format.numberFormat);
    return format;
}

int StylePlan::style(std::uint16_t own, int row, int col) const
{
    const int style = m_styles[own * m_overrides.size() + overrideAt(row, col)];
    // A pairing the constructor was not told of falls back to style 0.
    return style < 0 ? 0 : style;
}

CellFormat StylePlan::format(std::uint16_t own, int row, int col) const
{
    return resolve(own, overrideAt(row, col));
}

} // namespace tabulo::exporting
