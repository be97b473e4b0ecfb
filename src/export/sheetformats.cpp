#include "sheetformats.h"

#include "export/sheetxml.h"
#include "grid/colournumbers.h"
#include "grid/gridmodel.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace tabulo::exporting {
namespace {

bool hasDateParts(const QString &pattern)
{
    return std::any_of(pattern.begin(), pattern.end(), [](QChar c) {
        const char16_t l = c.toLower().unicode();
        return l == u'd' || l == u'm' || l == u'y';
    });
}

// The grid's date pattern as a format code: its day, month and year parts as they
// are, the separators the spreadsheet shows as themselves, every other character
// escaped so that it is shown and not read as a part.
QString dateCode(const QString &pattern)
{
    QString code;
    for (const QChar c : pattern) {
        const char16_t l = c.toLower().unicode();
        // Letters are written in lower case, so "DD.MM.YYYY" gives "dd.mm.yyyy", while "d_m" gives
        // "d\_m".
        if (l == u'd' || l == u'm' || l == u'y')
            code += QChar(l);
        else if (QStringLiteral(" /-.,:()").contains(c))
            code += c;
        else
            code += QLatin1Char('\\') + c;
    }
    return code;
}

} // namespace

std::optional<QString> workbookNumberFormat(const QString &pattern, int dataType)
{
    const QString trimmed = pattern.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (dataType == text::DataType::Numeric || dataType == text::DataType::Currency) {
        // The suite's named formats, as the grid reads them.
        if (trimmed.compare(u"Standard", Qt::CaseInsensitive) == 0)
            return QStringLiteral("#,##0.00");
        if (trimmed.compare(u"Fixed", Qt::CaseInsensitive) == 0)
            return QStringLiteral("0.00");
        if (trimmed.compare(u"Percent", Qt::CaseInsensitive) == 0)
            return QStringLiteral("0.00%");
        // The grid's patterns are the spreadsheet's own: placeholders, separators,
        // sections and quoted or escaped literals.
        if (!trimmed.contains(QLatin1Char('0')) && !trimmed.contains(QLatin1Char('#')))
            return std::nullopt;
        return trimmed;
    }
    if (dataType == text::DataType::Date && hasDateParts(trimmed))
        return dateCode(trimmed);
    return std::nullopt;
}

std::optional<std::int32_t> backColourRgb(int colourNumber)
{
    if (colourNumber == Colour::None || colourNumber == Colour::White)
        return std::nullopt;
    // Without a GUI application there is no application palette to ask, so a default-built one
    // stands in.
    const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
    const QColor colour = colourFromNumber(colourNumber, palette);
    // Packs one byte per channel and drops alpha: red 255, green 128, blue 0 gives 0xFF8000.
    return std::int32_t((colour.red() << 16) | (colour.green() << 8) | colour.blue());
}

QString sheetName(const QString &wanted, const QString &fallback, int number)
{
    // The package's one rule first, so that a control character becomes U+FFFD here as
    // in every other text outside the cells, not a space.
    QString name = exporting::sheetxml::replaceNonXmlCharacters(wanted).simplified();
    for (QChar &c : name) {
        if (QStringLiteral("\\/?*[]:").contains(c))
            c = QLatin1Char('-');
    }
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    if (name.isEmpty())
        name = fallback;
    const QString suffix = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    name = name.left(31 - suffix.size());
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1); // never half of a pair
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name + suffix;
}

QString columnReference(const QString &sheet, int col, int row1, int row2)
{
    QString quoted = sheet;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("'%1'!%2:%3")
        .arg(quoted, QString::fromLatin1(exporting::sheetxml::cellName(row1 - 1, col - 1)),
             QString::fromLatin1(exporting::sheetxml::cellName(row2 - 1, col - 1)));
}

QString visibleTotalFormula(const QStringList &references)
{
    QStringList terms;
    for (const QString &reference : references)
        terms << QStringLiteral("SUBTOTAL(109,%1)").arg(reference);
    // With no ranges the formula is a plain 0, which is still valid in a cell. There is no leading
    // "=", as RowWriter::formula expects.
    return terms.isEmpty() ? QStringLiteral("0") : terms.join(QLatin1Char('+'));
}

} // namespace tabulo::exporting
