#include "workbookfolder.h"

#include "export/automation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>

namespace tabulo::exporting {
namespace {

std::mutex g_refusalMutex;
FileRefusal g_refusal;

int refusal(FileStep step)
{
    const std::lock_guard lock(g_refusalMutex);
    return g_refusal ? g_refusal(step) : 0;
}

} // namespace

QString workbookFolderPath()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    return QDir(cache).filePath(QStringLiteral("tabulo/workbooks"));
}

QString workbookFolder()
{
    QString folder = workbookFolderPath();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        // The system's reason for the step that failed, when it left one.
        const int error = errno;
        throw WorkbookNotWritten(folder, error != 0 ? qt_error_string(error)
                                                    : QStringLiteral("the folder cannot be made"));
    }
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

QString workbookNotWrittenText(const QString &folder, const QString &reason)
{
    return QStringLiteral("The workbook could not be written to %1: %2")
        .arg(QDir::toNativeSeparators(folder), reason);
}

WorkbookNotWritten::WorkbookNotWritten(const QString &folder, const QString &reason)
    : TabuloError(Error::ObjectDefined, workbookNotWrittenText(folder, reason)), m_folder(folder),
      m_reason(reason)
{
}

void setFileRefusal(FileRefusal refusal)
{
    const std::lock_guard lock(g_refusalMutex);
    g_refusal = std::move(refusal);
}

FolderFile::FolderFile(const QString &folder, const QString &nameTemplate)
    : QTemporaryFile(QDir(folder).filePath(nameTemplate)), m_folder(folder)
{
}

void FolderFile::create()
{
    if (const int error = refusal(FileStep::Create))
        throw WorkbookNotWritten(m_folder, qt_error_string(error));
    if (!open())
        throw WorkbookNotWritten(m_folder, errorString());
}

void FolderFile::flushOrRaise()
{
    // A flush cut short (a disk that fills part of the way) reports no reason of its
    // own; the flush of the rest is the one refused, with the reason.
    const bool flushed = flush() || flush();
    if (!flushed && m_failure.isEmpty())
        m_failure = errorString();
    if (!m_failure.isEmpty())
        raiseFailure();
}

void FolderFile::raiseFailure() const
{
    QString reason = failure();
    if (reason.isEmpty())
        reason = errorString();
    throw WorkbookNotWritten(m_folder, reason);
}

QString FolderFile::failure() const
{
    if (m_failure.isEmpty() && error() != QFileDevice::NoError)
        return errorString();
    return m_failure;
}

qint64 FolderFile::writeData(const char *data, qint64 size)
{
    if (const int error = refusal(FileStep::Write)) {
        setErrorString(qt_error_string(error));
        if (m_failure.isEmpty())
            m_failure = errorString();
        return -1;
    }
    // A write cut short reports no reason of its own; the write of the rest is refused
    // with the reason.
    qint64 written = 0;
    for (int refused = 0; written < size && refused < 2;) {
        const qint64 step = QTemporaryFile::writeData(data + written, size - written);
        if (step > 0)
            written += step;
        else
            ++refused;
    }
    if (written < size) {
        if (m_failure.isEmpty())
            m_failure = errorString();
        return written > 0 ? written : -1;
    }
    return written;
}

} // namespace tabulo::exporting
