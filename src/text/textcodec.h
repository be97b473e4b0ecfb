#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Input files come from a suite that writes in the Windows Western code page, and
// may also be UTF-8: a file is read as UTF-8 when it is valid UTF-8, as Windows-1252
// otherwise.
namespace tabulo::text {

bool isValidUtf8(QByteArrayView bytes);
// Windows-1252 bytes to UTF-8 (the five unassigned bytes map to U+FFFD).
QByteArray cp1252ToUtf8(QByteArrayView bytes);
void appendCp1252AsUtf8(QByteArray &out, QByteArrayView bytes);
// UTF-8 when valid, else Windows-1252.
QString decode(QByteArrayView bytes);
// Whether every character has a Windows-1252 byte, and the text in those bytes.
bool fitsCp1252(QStringView text);
QByteArray toCp1252(QStringView text);

} // namespace tabulo::text
