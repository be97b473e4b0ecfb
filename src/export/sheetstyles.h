#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The looks of a sheet's cells: each cell's own (the format its typed value asked for,
// bold, back colour), the formats set on ranges of the sheet over them, and the plan
// that turns both into the style every cell is written with.
namespace tabulo::exporting {

// How a typed number asked to be shown: 0 in the general format, 1 + d with thousands
// separators and d decimals (d up to 30), or a typed date.
namespace TypedFormat {
constexpr std::uint8_t General = 0;
constexpr std::uint8_t Date = 32;
} // namespace TypedFormat
// The spreadsheet's format code for it ("General", "#,##0.00", "dd-mmm-yyyy").
QString typedFormatCode(std::uint8_t typed);

// Whether a format code shows dates (it has day, month, year or time parts).
bool isDateFormat(const QString &code);
// The format code with its negative numbers in red: "#,##0.00" gives
// "#,##0.00;[Red]-#,##0.00"; a code that gives negatives a section of their own gets
// the colour there, unless that section names a colour already. Date codes stay as
// they are.
QString withRedNegatives(const QString &code);

struct OwnStyle
{
    std::uint8_t typed = TypedFormat::General;
    bool bold = false;
    std::int32_t fill = -1; // 0xRRGGBB, or -1 for none
    bool operator==(const OwnStyle &) const = default;
};

// Formats set on a rectangle of the sheet (0-based, corners included). Later ones
// override earlier ones, and all override the cells' own, for what they set.
struct RangeFormat
{
    int row1 = 0;
    int col1 = 0;
    int row2 = 0;
    int col2 = 0;
    std::optional<QString> numberFormat;
    std::optional<bool> bold;
};

// A cell's look as the workbook's style table holds it.
struct CellFormat
{
    QString numberFormat = QStringLiteral("General");
    bool bold = false;
    std::int32_t fill = -1;
    bool operator==(const CellFormat &) const = default;
};

// The style every cell is written with. Made once, before the rows are written, and
// then read from several threads at once.
class StylePlan final
{
public:
    // stylesByColumn lists, for each column, the own styles its cells use; styleOf gives
    // the workbook's index of a final look (asked once for each look the sheet needs).
    StylePlan(const std::vector<OwnStyle> &own, const std::vector<RangeFormat> &ranges,
              const std::vector<std::vector<std::uint16_t>> &stylesByColumn, bool negativesRed,
              const std::function<int(const CellFormat &)> &styleOf);

    // The workbook's style index for a cell of the given own style.
    int style(std::uint16_t own, int row, int col) const;
    // The final look of such a cell.
    CellFormat format(std::uint16_t own, int row, int col) const;

private:
    struct Override
    {
        std::optional<QString> numberFormat;
        std::optional<bool> bold;
        bool operator==(const Override &) const = default;
    };
    struct Segment
    {
        std::uint32_t firstRow = 0;
        std::uint16_t override = 0;
    };
    std::uint16_t overrideAt(int row, int col) const;
    CellFormat resolve(std::uint16_t own, std::uint16_t override) const;

    const std::vector<OwnStyle> &m_own;
    bool m_negativesRed;
    std::vector<Override> m_overrides; // 0: nothing set
    std::vector<std::vector<Segment>> m_columns;
    std::vector<int> m_styles; // own × override; -1 where no cell needs it
};

} // namespace tabulo::exporting
