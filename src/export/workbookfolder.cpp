#include "workbookfolder.h"

#include "core/error.h"
#include "export/automation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tabulo::automation {

QString workbookFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    QString folder = QDir(cache).filePath(QStringLiteral("tabulo/workbooks"));
    if (!QDir().mkpath(folder))
        throw TabuloError(Error::ObjectDefined,
                          QStringLiteral("The folder %1 for the workbooks cannot be made")
                              .arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QString workbookFileName(const QString &title, const QDateTime &when, int attempt)
{
    QString base = title.simplified().left(80);
    QString suffix = QLatin1Char(' ') + when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    if (attempt > 1)
        suffix += QStringLiteral(" (%1)").arg(attempt);
    suffix += QStringLiteral(".xlsx");
    // A file name holds at most 255 bytes: a title of letters of three bytes and more
    // is cut further, never inside a surrogate pair.
    while (!base.isEmpty() &&
           (base.back().isHighSurrogate() || QFile::encodeName(base + suffix).size() > 255))
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    for (QChar &c : base) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    while (base.endsWith(QLatin1Char('.')) || base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base.prepend(QStringLiteral("Export"));
    return base + suffix;
}

} // namespace tabulo::automation
