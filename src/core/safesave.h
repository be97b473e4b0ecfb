#pragma once

#include <QByteArray>
#include <QString>

// A file of the program's own (the layouts, the duplicate marks) written so that a save
// cut short never leaves it half written: the bytes go to a new file beside it, named
// after it with a full stop and six letters, which is made durable and then moved over
// the old one. A failed save leaves the old file whole.
namespace tabulo {

// Writes bytes as the whole of the file at path; the reason the system gave when it
// refused (the old file is then as it was), empty when the file is in place. Leftovers
// of earlier saves cut short that have not changed for an hour are removed first.
QString saveFileSafely(const QString &path, const QByteArray &bytes);

} // namespace tabulo
