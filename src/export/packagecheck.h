#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The read-back of a written workbook package before it gets its name: the central
// directory, each entry's CRC and size against its data, and every XML part's
// well-formedness, so that a file a reader would refuse is never left for the user.
namespace tabulo::exporting {

// How the writer put one entry together from pieces of a deflate stream compressed
// apart (zippackage.h): the stored and uncompressed size of each piece, in order. Of a
// sheet, the first piece holds the XML before its rows, the last the XML after them,
// and every other piece whole rows.
struct PieceSize
{
    std::uint64_t stored = 0;
    std::uint64_t size = 0;
};
struct PiecedEntry
{
    QByteArray name;
    std::vector<PieceSize> pieces;
};

// Reads the package at path back. Every entry of the central directory is inflated and
// its size and CRC compared with the directory's; every part whose name ends in .xml or
// .rels is read through QXmlStreamReader, but for the rows of the pieced entries: each
// piece of them is inflated on its own, side by side, and its bytes must be well-formed
// element content (elementContentFault), which together with a well-formed frame around
// them makes the whole part well-formed. Each pieced entry must be in the directory.
// Raises TabuloError whose description names the part and what is wrong with it.
void checkPackage(const QString &path, const std::vector<PiecedEntry> &pieced);

// Where and why the bytes are not well-formed XML element content (character data,
// references and whole elements, as between a start tag and its end tag): UTF-8 that
// encodes only characters XML allows, every element closed in the bytes, attributes
// quoted and none twice in a tag, only the entities XML predefines. Stricter than XML
// in what the writer never writes, which it refuses too: comments, CDATA sections,
// processing instructions, names beyond ASCII, namespace prefixes other than "xml"
// and namespace declarations. None when the bytes are such content.
struct ContentFault
{
    qsizetype offset = 0;
    QString reason;
};
std::optional<ContentFault> elementContentFault(QByteArrayView xml);

} // namespace tabulo::exporting
