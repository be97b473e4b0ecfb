/*
 * Turns what the system says of a file, through fstat for an open one and stat for a path, into a
 * FileStamp that can be compared.
 */
#include "core/filestamp.h"

#include <QFile>

// The program is built for POSIX systems (Debian): the stamp is what stat says.
#include <sys/stat.h>

namespace tabulo {

namespace {

FileStamp stampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.size = std::int64_t(info.st_size);
    stamp.modifiedSeconds = std::int64_t(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = std::int64_t(info.st_mtim.tv_nsec);
    stamp.device = std::uint64_t(info.st_dev);
    stamp.inode = std::uint64_t(info.st_ino);
    return stamp;
}

} // namespace

std::optional<FileStamp> fileStamp(const QFileDevice &file)
{
    struct stat info;
    const int fd = file.handle();
    // A file that is not open has no valid handle, and is turned away before the system is asked.
    if (fd < 0 || fstat(fd, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> fileStamp(const QString &path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

} // namespace tabulo
