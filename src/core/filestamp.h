#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QFileDevice;

// What tells one state of a file from another: its size, its modification time to the
// nanosecond (as fine as the system keeps it), and the device and file number that say
// which file a name stands for. A file read from start to end whose stamp is the same
// afterwards was not cut short, rewritten or replaced while it was read.
namespace tabulo {

struct FileStamp
{
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp &) const = default;
};

// The stamp of an open file; none when the system cannot say.
std::optional<FileStamp> fileStamp(const QFileDevice &file);
// The stamp of the file a path names now; none when it is gone.
std::optional<FileStamp> fileStamp(const QString &path);

} // namespace tabulo
