/*
 * Stops a fuzz run with a readable reason and keeps scratch files in one folder. A scratch file
 * that cannot be opened or fully written ends the run through FUZZ_CHECK and fail() too.
 */
#include "fuzzcheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace tabulo::fuzz {

void fail(const char *file, int line, const char *condition, const QString &detail)
{
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n%s\n", file, line, condition,
                 detail.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

QString writeScratchFile(const QString &name, QByteArrayView bytes)
{
    // Static, so that later calls share the folder: a second write under the same name replaces
    // the first.
    static QTemporaryDir dir;
    QString path = dir.filePath(name);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), file.errorString());
    FUZZ_CHECK(file.write(bytes.data(), bytes.size()) == bytes.size(), file.errorString());
    return path;
}

} // namespace tabulo::fuzz
