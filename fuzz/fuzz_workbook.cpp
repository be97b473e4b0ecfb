// The whole workbook writer from arbitrary texts: a grid of random cell texts, headings
// and titles, with source rows, goes through the export's sheet filling, the cell
// store, the sheet XML and the zip container into a file, which must pass the writer's
// own read-back. The file is then taken apart here with zlib alone and every part read
// with QXmlStreamReader: every cell text, unescaped, must be the text written, cut at
// 32,767 UTF-16 code units; the document's title and subject and the sheets' names the
// texts with the characters XML cannot carry replaced by U+FFFD. Beside it, the scan of
// element content must never accept bytes that QXmlStreamReader refuses.
#include "core/error.h"
#include "export/automation.h"
#include "export/gridexport.h"
#include "export/packagecheck.h"
#include "export/workbookexport.h"
#include "export/xlsxfile.h"
#include "fuzzsupport.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "text/values.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zlib.h>

#include <vector>

using namespace tabulo;

namespace {

constexpr int kMaxUnits = 32767;

// ---- the input ----

// A text from a run of input bytes: its first byte says how the rest reads (Latin-1,
// UTF-16 little-endian code units with lone surrogates and all, or UTF-8) and how many
// times it repeats, so that a short input can make a text longer than a cell holds.
QString textOf(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    const std::uint8_t mode = std::uint8_t(bytes[0]);
    const QByteArrayView body = bytes.sliced(1);
    QString text;
    switch (mode & 3) {
    case 0:
        text = QString::fromLatin1(body.data(), body.size());
        break;
    case 1:
        for (qsizetype i = 0; i + 1 < body.size(); i += 2)
            text += QChar(char16_t(std::uint8_t(body[i]) | (std::uint8_t(body[i + 1]) << 8)));
        break;
    default:
        text = QString::fromUtf8(body);
        break;
    }
    const qsizetype repeats =
        (mode >> 2) == 63 ? 40000 / std::max<qsizetype>(1, text.size()) + 1 : 1;
    return text.repeated(repeats);
}

// ---- the file taken apart ----

std::uint16_t u16(const QByteArray &b, qsizetype at)
{
    FUZZ_CHECK(at >= 0 && at + 2 <= b.size(), QStringLiteral("a field past the end at %1").arg(at));
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}
std::uint32_t u32(const QByteArray &b, qsizetype at)
{
    return std::uint32_t(u16(b, at)) | (std::uint32_t(u16(b, at + 2)) << 16);
}
std::uint64_t u64(const QByteArray &b, qsizetype at)
{
    return std::uint64_t(u32(b, at)) | (std::uint64_t(u32(b, at + 4)) << 32);
}

// Every entry of the zip archive by name, inflated and its CRC and size checked.
QHash<QByteArray, QByteArray> unzip(const QByteArray &zip)
{
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    FUZZ_CHECK(end >= 0 && end + 22 <= zip.size(), QStringLiteral("no end of directory"));
    std::uint64_t count = u16(zip, end + 10);
    std::uint64_t directory = u32(zip, end + 16);
    if (end >= 20 && zip.sliced(end - 20, 4) == "PK\x06\x07") {
        const qsizetype record = qsizetype(u64(zip, end - 20 + 8));
        FUZZ_CHECK(zip.sliced(record, 4) == "PK\x06\x06", QStringLiteral("no zip64 end record"));
        count = u64(zip, record + 32);
        directory = u64(zip, record + 48);
    }
    QHash<QByteArray, QByteArray> parts;
    qsizetype at = qsizetype(directory);
    for (std::uint64_t i = 0; i < count; ++i) {
        FUZZ_CHECK(u32(zip, at) == 0x02014b50u, QStringLiteral("a damaged directory entry"));
        const std::uint16_t method = u16(zip, at + 10);
        const std::uint32_t crc = u32(zip, at + 16);
        std::uint64_t stored = u32(zip, at + 20), size = u32(zip, at + 24);
        const std::uint16_t nameLength = u16(zip, at + 28), extraLength = u16(zip, at + 30);
        std::uint64_t local = u32(zip, at + 42);
        const QByteArray name = zip.mid(at + 46, nameLength);
        // The zip64 fields, in their order, for the fields that say 0xFFFFFFFF.
        for (qsizetype e = at + 46 + nameLength; e + 4 <= at + 46 + nameLength + extraLength;
             e += 4 + u16(zip, e + 2)) {
            if (u16(zip, e) != 1)
                continue;
            qsizetype f = e + 4;
            for (std::uint64_t *field : {&size, &stored, &local}) {
                if (*field == 0xFFFFFFFFu) {
                    *field = u64(zip, f);
                    f += 8;
                }
            }
        }
        at += 46 + nameLength + extraLength + u16(zip, at + 32);
        const qsizetype header = qsizetype(local);
        FUZZ_CHECK(u32(zip, header) == 0x04034b50u, QString::fromUtf8(name));
        const qsizetype data = header + 30 + u16(zip, header + 26) + u16(zip, header + 28);
        FUZZ_CHECK(data + qsizetype(stored) <= zip.size(), QString::fromUtf8(name));
        QByteArray bytes;
        if (method == 0) {
            bytes = zip.mid(data, qsizetype(stored));
        } else {
            FUZZ_CHECK(method == 8, QString::fromUtf8(name));
            bytes.resize(qsizetype(size));
            z_stream stream{};
            FUZZ_CHECK(inflateInit2(&stream, -15) == Z_OK, QStringLiteral("inflateInit2"));
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
            stream.avail_in = uInt(stored);
            stream.next_out = reinterpret_cast<Bytef *>(bytes.data());
            stream.avail_out = uInt(size);
            const int result = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            FUZZ_CHECK(result == Z_STREAM_END && stream.total_out == size,
                       QString::fromUtf8(name) + QStringLiteral(" does not inflate"));
        }
        FUZZ_CHECK(std::uint64_t(bytes.size()) == size, QString::fromUtf8(name));
        FUZZ_CHECK(crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData()),
                           z_size_t(bytes.size())) == crc,
                   QString::fromUtf8(name) + QStringLiteral(": CRC"));
        parts.insert(name, bytes);
    }
    return parts;
}

// ---- what a reader finds ----

// A cell's text as a conforming reader turns it back: every _xHHHH_ is the character.
QString unescaped(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// The first units a cell holds: 32,767, less one where that would split a pair.
QString cut(const QString &text)
{
    if (text.size() <= kMaxUnits)
        return text;
    const bool splitsPair =
        text[kMaxUnits - 1].isHighSurrogate() && text[kMaxUnits].isLowSurrogate();
    return text.left(splitsPair ? kMaxUnits - 1 : kMaxUnits);
}

// The text outside the cells: each character XML cannot carry, and each half of a pair
// alone, as U+FFFD; and as an XML reader gives text back, a carriage return (with the
// line feed after it) as a line feed.
QString replaced(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += text[i];
            out += text[++i];
        } else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE ||
                   c == 0xFFFF || QChar::isSurrogate(c)) {
            out += QChar::ReplacementCharacter;
        } else if (c == '\r') {
            out += QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct ReadCell
{
    bool text = false; // an inline text, else a value
    QString value;
};

QString cellName(int row, int col) // 0-based
{
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(char16_t('A' + (c - 1) % 26)));
    return letters + QString::number(row + 1);
}

// Reads every part through QXmlStreamReader, which must find each well-formed; gives
// the cells of the sheets and the texts of named elements of the other parts.
struct ReadBook
{
    std::vector<QHash<QString, ReadCell>> sheets; // in sheet order, by cell name
    QStringList sheetNames;                       // as xl/workbook.xml names them
    QString title, subject;
    bool hasTitle = false, hasSubject = false;
};

ReadBook readBook(const QHash<QByteArray, QByteArray> &parts)
{
    ReadBook book;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (!it.key().endsWith(".xml") && !it.key().endsWith(".rels"))
            continue;
        QXmlStreamReader reader(it.value());
        while (!reader.atEnd())
            reader.readNext();
        FUZZ_CHECK(!reader.hasError(), QString::fromUtf8(it.key()) + QStringLiteral(": ") +
                                           reader.errorString() +
                                           QStringLiteral(" at line %1").arg(reader.lineNumber()));
    }
    QXmlStreamReader workbook(parts.value("xl/workbook.xml"));
    while (!workbook.atEnd()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet"))
            book.sheetNames << workbook.attributes().value(QLatin1String("name")).toString();
    }
    QXmlStreamReader core(parts.value("docProps/core.xml"));
    while (!core.atEnd()) {
        core.readNext();
        if (core.isStartElement() && core.name() == QLatin1String("title")) {
            book.title = core.readElementText();
            book.hasTitle = true;
        } else if (core.isStartElement() && core.name() == QLatin1String("subject")) {
            book.subject = core.readElementText();
            book.hasSubject = true;
        }
    }
    for (int n = 1; parts.contains("xl/worksheets/sheet" + QByteArray::number(n) + ".xml"); ++n) {
        QHash<QString, ReadCell> cells;
        QXmlStreamReader sheet(parts.value("xl/worksheets/sheet" + QByteArray::number(n) + ".xml"));
        QString name;
        bool inline_ = false;
        while (!sheet.atEnd()) {
            sheet.readNext();
            if (!sheet.isStartElement())
                continue;
            if (sheet.name() == QLatin1String("c")) {
                name = sheet.attributes().value(QLatin1String("r")).toString();
                inline_ =
                    sheet.attributes().value(QLatin1String("t")) == QLatin1String("inlineStr");
            } else if (sheet.name() == QLatin1String("t") && inline_) {
                cells.insert(name, ReadCell{true, unescaped(sheet.readElementText())});
            } else if (sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("f")) {
                cells.insert(name, ReadCell{false, sheet.readElementText()});
            }
        }
        book.sheets.push_back(cells);
    }
    return book;
}

// Whether the sheet's cell is as the export writes the text: empty, a number or date
// the sheet read from it, or the very text cut to what a cell holds.
void checkCell(const QHash<QString, ReadCell> &cells, int row, int col, const QString &text,
               const char *where)
{
    const QString name = cellName(row, col);
    const auto found = cells.find(name);
    const QString place = QStringLiteral("%1 %2").arg(QLatin1String(where), name);
    if (text.isEmpty()) {
        FUZZ_CHECK(found == cells.end() || (!found->text && found->value.isEmpty()), place);
        return;
    }
    FUZZ_CHECK(found != cells.end(), place + QStringLiteral(": missing"));
    if (found->text) {
        FUZZ_CHECK(
            found->value == cut(text),
            place + QStringLiteral(": %1 units, not %2").arg(found->value.size()).arg(text.size()));
    } else {
        static const QRegularExpression date(QStringLiteral("^\\d{1,2}-[A-Za-z]{3}-\\d{4}$"));
        const bool number =
            text::readNumber(text.toUtf8()).has_value() || date.match(text).hasMatch();
        FUZZ_CHECK(number, place + QStringLiteral(": a value from ") + text.left(40));
    }
}

bool obeysSheetNameRules(const QString &name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    return !name.isEmpty() && name.size() <= 31 &&
           std::none_of(name.begin(), name.end(), [](QChar c) {
               return forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() >= 0xFFFE;
           });
}

QString workbookFolderFor()
{
    static QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    return cache.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString cache = workbookFolderFor();
    (void)cache;
    fuzz::Input in(data, size);

    // The scan of element content beside QXmlStreamReader, on a piece of the input.
    const QByteArrayView fragment = in.until('\xFE');
    if (!exporting::elementContentFault(fragment)) {
        QXmlStreamReader reader("<sheetData>" + fragment.toByteArray() + "</sheetData>");
        while (!reader.atEnd())
            reader.readNext();
        FUZZ_CHECK(!reader.hasError(),
                   QStringLiteral("the scan accepts what XML refuses: ") + reader.errorString());
    }

    const std::uint8_t shape = in.byte();
    const std::uint8_t hidden = in.byte();
    const int rows = 1 + in.byte() % 12;
    const int cols = 1 + in.byte() % 6;
    std::vector<QString> texts;
    while (!in.empty() && texts.size() < 200)
        texts.push_back(textOf(in.until('\xFF')));
    if (texts.empty())
        texts.emplace_back();

    GridModel grid;
    grid.setRows(rows);
    grid.setCols(cols);
    grid.setFixedRowCount(std::min(rows, 4));
    std::size_t next = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            grid.setTextMatrix(r, c, texts[next++ % texts.size()]);
    }
    for (int k = 0; k < 4; ++k) {
        if (hidden & (1 << k) && k < rows)
            grid.setRowHidden(k * 3 % rows, true);
        if (hidden & (16 << k) && k < cols)
            grid.setColHidden(k, true);
    }
    exporting::ExportExtras extras;
    static constexpr exporting::GridKind kKinds[] = {
        exporting::GridKind::Plain, exporting::GridKind::Ledger, exporting::GridKind::Level1,
        exporting::GridKind::Level12};
    extras.kind = kKinds[shape & 3];
    if (extras.kind == exporting::GridKind::Ledger) {
        for (int c = 0; c < cols; ++c) {
            if (shape & (4 << c))
                extras.totalColumns << c;
        }
    }
    if (shape & 0x80) {
        for (int r = 0; r < 3; ++r)
            extras.sourceRows.append({texts[next++ % texts.size()], texts[next++ % texts.size()]});
    }

    exporting::Application excel;
    exporting::Workbook &book = excel.Workbooks().add();
    QString path;
    try {
        exporting::fillWorkbook(grid, book, extras);
        path = exporting::writeWorkbookFile(book, book.Title().isEmpty() ? QStringLiteral("Export")
                                                                         : book.Title());
    } catch (const TabuloError &error) {
        FUZZ_CHECK(false, QStringLiteral("the writer failed: ") + error.description());
    }
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), path);
    const QByteArray zip = file.readAll();
    file.close();
    QFile::remove(path);
    const ReadBook read = readBook(unzip(zip));

    // The sheets as the workbook names them, each name within the rules.
    exporting::WorksheetCollection &sheets = book.Worksheets();
    FUZZ_CHECK(read.sheetNames.size() == sheets.Count() &&
                   int(read.sheets.size()) == sheets.Count(),
               QStringLiteral("%1 sheets").arg(read.sheetNames.size()));
    for (int s = 1; s <= sheets.Count(); ++s) {
        FUZZ_CHECK(read.sheetNames[s - 1] == sheets.Item(s).Name(), read.sheetNames[s - 1]);
        FUZZ_CHECK(obeysSheetNameRules(read.sheetNames[s - 1]), read.sheetNames[s - 1]);
    }
    // The document's title and subject, replaced.
    const QString title = replaced(grid.TextMatrix(0, 0).trimmed());
    FUZZ_CHECK(
        read.title == title && (read.hasTitle || title.isEmpty()),
        QStringLiteral("title %1, not %2").arg(read.title.toHtmlEscaped(), title.toHtmlEscaped()));
    QString subject; // the report type of a ledger, the level's name of a level grid
    if (extras.kind == exporting::GridKind::Ledger)
        subject = grid.TextMatrix(1, 0);
    else if (extras.kind != exporting::GridKind::Plain)
        subject = grid.TextMatrix(0, 3);
    subject = replaced(subject.trimmed());
    FUZZ_CHECK(read.subject == subject && (read.hasSubject || subject.isEmpty()),
               QStringLiteral("subject %1, not %2")
                   .arg(read.subject.toHtmlEscaped(), subject.toHtmlEscaped()));

    // Every cell of the grid's sheet as written.
    std::vector<int> shownRows, shownCols;
    for (int r = 0; r < rows; ++r) {
        if (!grid.RowHidden(r))
            shownRows.push_back(r);
    }
    for (int c = 0; c < cols; ++c) {
        if (!grid.ColHidden(c))
            shownCols.push_back(c);
    }
    if (!shownCols.empty()) {
        for (std::size_t k = 0; k < shownRows.size(); ++k) {
            for (std::size_t m = 0; m < shownCols.size() && (k > 0 || m < 3); ++m) {
                const int r = shownRows[k];
                const QString text = r == kCaptionRow
                                         ? QString()
                                         : exporting::rewriteDate(grid.TextMatrix(r, shownCols[m]));
                checkCell(read.sheets.front(), int(k), int(m), text, "grid");
            }
        }
    }
    if (!extras.sourceRows.isEmpty()) {
        for (int r = 0; r < extras.sourceRows.size(); ++r) {
            for (int c = 0; c < extras.sourceRows[r].size(); ++c) {
                const QString text = QString::fromUtf8(extras.sourceRows[r][c].toUtf8());
                checkCell(read.sheets.back(), r, c, text, "source");
            }
        }
    }
    return 0;
}
