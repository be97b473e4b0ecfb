#include "core/filestamp.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace tabulo {

#ifdef Q_OS_WIN

namespace {

std::optional<FileStamp> stampOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // The write time in units of 100 nanoseconds.
    const std::uint64_t ticks = (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
    stamp.modifiedSeconds = std::int64_t(ticks / 10000000);
    stamp.modifiedNanoseconds = std::int64_t(ticks % 10000000) * 100;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return stamp;
}

} // namespace

std::optional<FileStamp> fileStamp(const QFileDevice &file)
{
    const int fd = file.handle();
    if (fd < 0)
        return std::nullopt;
    return stampOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

std::optional<FileStamp> fileStamp(const QString &path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileStamp> stamp = stampOf(handle);
    CloseHandle(handle);
    return stamp;
}

#else

namespace {

FileStamp stampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.size = std::int64_t(info.st_size);
#ifdef Q_OS_MACOS
    stamp.modifiedSeconds = std::int64_t(info.st_mtimespec.tv_sec);
    stamp.modifiedNanoseconds = std::int64_t(info.st_mtimespec.tv_nsec);
#else
    stamp.modifiedSeconds = std::int64_t(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = std::int64_t(info.st_mtim.tv_nsec);
#endif
    stamp.device = std::uint64_t(info.st_dev);
    stamp.inode = std::uint64_t(info.st_ino);
    return stamp;
}

} // namespace

std::optional<FileStamp> fileStamp(const QFileDevice &file)
{
    struct stat info;
    const int fd = file.handle();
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

#endif

} // namespace tabulo
