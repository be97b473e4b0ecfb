#include "widgets/tooltiptext.h"

#include <QTextDocument>

namespace tabulo {

namespace {

// A plain tip of more characters than this, on a line, could be wider than a screen.
constexpr qsizetype kLongestPlainLine = 160;

} // namespace

QString wrappedToolTip(const QString &plain)
{
    qsizetype line = 0;
    for (const QChar c : plain) {
        line = c == QLatin1Char('\n') ? 0 : line + 1;
        if (line > kLongestPlainLine)
            return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
    }
    return plain;
}

} // namespace tabulo
