/*
 * Joins the arguments into one line and cuts such a line back into fields at single spaces, so an
 * argument that holds a space becomes two fields.
 */
#include "commandline.h"

#include "text/values.h"

namespace tabulo {

QString joinArguments(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

CommandLine parseCommandLine(QString text)
{
    CommandLine line;
    if (text.endsWith(QLatin1Char('B')))
        text[text.size() - 1] = QLatin1Char('1');
    const QStringList fields = text.split(QLatin1Char(' '));
    line.fieldCount = int(fields.size());
    // value() gives an empty string for a missing field, so a short line leaves the level empty.
    line.fileName = fields.value(0);
    line.level = fields.value(1);
    if (fields.size() == 3) {
        line.drillCodes = fields.at(2);
        line.hasCodes = true;
    }
    const auto level = text::readNumber(QStringView(line.level));
    line.ledgerOnly = level && *level == 3.0;
    return line;
}

} // namespace tabulo
