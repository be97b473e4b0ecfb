// What a cell shows for its stored text: the column's data type picks the format.
#include "text/columntype.h"
#include "text/values.h"

#include <algorithm>

namespace tabulo::text {

QString displayText(QStringView stored, int dataType, QStringView format)
{
    if (format.isEmpty() || stored.isEmpty())
        return stored.toString();
    if (dataType == DataType::Numeric || dataType == DataType::Currency)
        return formatNumberText(stored, format);
    if (dataType == DataType::Date) {
        // A pattern without day, month or year parts would replace the date by itself.
        const bool datePattern = std::any_of(format.begin(), format.end(), [](QChar c) {
            const char16_t l = c.toLower().unicode();
            return l == u'd' || l == u'm' || l == u'y';
        });
        if (!datePattern)
            return stored.toString();
        if (const auto date = readDate(stored))
            return formatDate(*date, format);
        return stored.toString();
    }
    return stored.toString();
}

} // namespace tabulo::text
