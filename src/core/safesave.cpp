#include "core/safesave.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tabulo {

namespace {

// A save writes a new file beside the file, named after it with a full stop and
// six letters, and moves it over the file once complete. A save cut short (the
// program killed, the machine switched off) leaves that file behind; a save that is
// still running, of this or another running copy, takes seconds, so a file of that
// naming that has not changed for an hour is a leftover.
constexpr qint64 kLeftoverAgeSeconds = qint64(60) * 60;
constexpr int kNewFileLetters = 6;

bool isNewFileName(const QString &name, const QString &targetName)
{
    if (name.size() != targetName.size() + 1 + kNewFileLetters ||
        !name.startsWith(targetName, Qt::CaseSensitive) ||
        name.at(targetName.size()) != QLatin1Char('.'))
        return false;
    for (qsizetype i = targetName.size() + 1; i < name.size(); ++i) {
        const char16_t ch = name.at(i).unicode();
        if (!((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')))
            return false;
    }
    return true;
}

// Removes the leftovers of earlier saves: plain files only, never a link or a folder,
// and never a file younger than an hour. A leftover that cannot be removed is left.
void removeLeftoverNewFiles(const QString &path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSeconds);
    const QFileInfoList entries = target.absoluteDir().entryInfoList(
        {name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile() || !isNewFileName(entry.fileName(), name))
            continue;
        if (entry.lastModified().toUTC() < cutoff)
            QFile::remove(entry.absoluteFilePath());
    }
}

// Writes every byte, or returns the reason the system gave for stopping. A write cut
// short (a disk that fills part of the way) reports no error of its own; the next
// write of the rest is the one refused, with the reason.
QString writeAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            return file.errorString();
        written += step;
    }
    return QString();
}

// Makes the written bytes durable; the reason when the system refuses. Some file
// systems report a full disk only here.
QString syncToDisk(QFileDevice &file)
{
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(file);
#endif
    return QString();
}

} // namespace

QString saveFileSafely(const QString &path, const QByteArray &bytes)
{
    removeLeftoverNewFiles(path);
    QSaveFile file(path);
    // Unbuffered, so that every write reaches the system at once and its refusal comes
    // back with the reason. A buffer emptied at the commit loses the reason, and the
    // commit then puts the cut-short file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    QString reason = writeAll(file, bytes);
    if (reason.isEmpty())
        reason = syncToDisk(file);
    if (!reason.isEmpty()) {
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace tabulo
