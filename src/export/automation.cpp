#include "automation.h"

#include "core/error.h"
#include "export/spreadsheetlauncher.h"
#include "export/xlsxfile.h"
#include "text/values.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tabulo::automation {
namespace {

const QString kObjectDefinedError = QStringLiteral("Application-defined or object-defined error");

[[noreturn]] void objectDefinedError(const QString &detail)
{
    throw TabuloError(Error::ObjectDefined, kObjectDefinedError + QStringLiteral(": ") + detail);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Code points in UTF-8 text, counted up to a limit.
qsizetype codePoints(QByteArrayView utf8, qsizetype limit)
{
    qsizetype count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++count >= limit)
            return count;
    }
    return count;
}

// Reads d-mmm-yyyy (day of one or two digits, the month's three letters in any case)
// as yyyymmdd; 0 when the text is not such a date of a year the workbook can hold.
int readTypedDate(QByteArrayView t)
{
    static constexpr char kMonths[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    const qsizetype n = t.size();
    if (n != 10 && n != 11)
        return 0;
    const qsizetype dayDigits = n - 9;
    int day = 0;
    for (qsizetype i = 0; i < dayDigits; ++i) {
        if (!isDigit(t[i]))
            return 0;
        day = day * 10 + (t[i] - '0');
    }
    const char *m = t.data() + dayDigits;
    if (m[0] != '-' || m[4] != '-')
        return 0;
    char lower[3];
    for (int i = 0; i < 3; ++i) {
        const char c = m[1 + i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    int month = 0;
    for (int i = 0; i < 12 && month == 0; ++i) {
        if (std::memcmp(kMonths + 3 * i, lower, 3) == 0)
            month = i + 1;
    }
    if (month == 0)
        return 0;
    int year = 0;
    for (int i = 5; i < 9; ++i) {
        if (!isDigit(m[i]))
            return 0;
        year = year * 10 + (m[i] - '0');
    }
    // The workbook's dates start in 1900; an earlier one stays text, as when typed.
    if (year < 1900 || !QDate::isValid(year, month, day))
        return 0;
    return year * 10000 + month * 100 + day;
}

QByteArray utf8Of(QChar c)
{
    return QString(c).toUtf8();
}

// A name for the workbook file from the application's caption.
QString fileBaseName(const QString &caption)
{
    QString name = caption.trimmed().left(100);
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Book"));
    return name;
}

// A path in the session folder that no earlier workbook of this run has taken: a
// spreadsheet program asked to open a path it already shows would only bring the old
// workbook forward.
QString freshWorkbookPath(const QString &caption)
{
    const QDir folder(sessionFolder());
    const QString base = fileBaseName(caption);
    QString path = folder.filePath(base + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1 (%2).xlsx").arg(base).arg(n));
    return path;
}

} // namespace

// ---- cells ----

void CellRef::setValue(QStringView text)
{
    m_sheet->setCellText(m_row - 1, m_col - 1, text.toUtf8());
}

void CellRef::setValue(QByteArrayView utf8)
{
    m_sheet->setCellText(m_row - 1, m_col - 1, utf8);
}

CellRef Range::Cells(int row, int col)
{
    // Both ranges start at the sheet's first cell.
    return m_sheet->Cells(row, col);
}

void Range::AutoFit()
{
    if (m_kind == Kind::Columns)
        m_sheet->autoFitColumns();
}

CellRef Worksheet::Cells(int row, int col)
{
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
        objectDefinedError(QStringLiteral("cell (%1, %2) is outside the sheet").arg(row).arg(col));
    return CellRef(*this, row, col);
}

void Worksheet::setCellText(int row, int col, QByteArrayView utf8)
{
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        objectDefinedError(
            QStringLiteral("cell (%1, %2) is outside the sheet").arg(row + 1).arg(col + 1));
    SheetCell cell;
    cell.row = std::uint32_t(row);
    cell.col = std::uint16_t(col);
    const bool inOrder = !m_any || cell.key() > m_lastKey;
    if (utf8.isEmpty()) {
        // An empty value clears the cell; only a cell written earlier needs a mark.
        if (!inOrder) {
            m_cells.push_back(cell);
            m_inOrder = false;
        }
        return;
    }
    if (utf8.size() > kMaxTextLength && codePoints(utf8, kMaxTextLength + 1) > kMaxTextLength)
        objectDefinedError(QStringLiteral("the text for cell (%1, %2) is longer than %3 characters")
                               .arg(row + 1)
                               .arg(col + 1)
                               .arg(kMaxTextLength));

    if (m_groupUtf8.isEmpty()) {
        const values::NumberSeparators separators = values::separators();
        m_groupUtf8 = utf8Of(separators.group);
        m_decimalUtf8 = utf8Of(separators.decimal);
    }

    if (const std::optional<double> number = values::readNumber(utf8);
        number && std::isfinite(*number)) {
        cell.kind = SheetCell::Number;
        cell.payload = std::bit_cast<std::uint64_t>(*number);
        const QByteArrayView trimmed = utf8.trimmed();
        cell.width = std::uint8_t(std::min<qsizetype>(trimmed.size(), 255));
        // Typed with thousands separators, a number keeps them on show, with the
        // decimals it was typed with.
        if (trimmed.indexOf(m_groupUtf8) >= 0) {
            const qsizetype point = trimmed.indexOf(m_decimalUtf8);
            qsizetype decimals = 0;
            if (point >= 0) {
                for (qsizetype i = point + m_decimalUtf8.size();
                     i < trimmed.size() && isDigit(trimmed[i]); ++i)
                    ++decimals;
            }
            cell.format = std::uint8_t(1 + std::min<qsizetype>(decimals, 30));
        }
    } else if (const int date = readTypedDate(utf8)) {
        cell.kind = SheetCell::Date;
        cell.payload = std::uint64_t(date);
        cell.width = 11; // dd-mmm-yyyy
    } else {
        const qsizetype offset = m_arena.size();
        if (offset + utf8.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
            objectDefinedError(QStringLiteral("the sheet holds too much text"));
        m_arena.append(utf8.data(), utf8.size());
        cell.kind = SheetCell::Text;
        cell.payload = std::uint64_t(offset) | (std::uint64_t(utf8.size()) << 32);
        cell.width = std::uint8_t(codePoints(utf8, 255));
    }
    if (!inOrder)
        m_inOrder = false;
    else
        m_lastKey = cell.key();
    m_any = true;
    m_cells.push_back(cell);
}

void Worksheet::normalise()
{
    if (m_inOrder)
        return;
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const SheetCell &a, const SheetCell &b) { return a.key() < b.key(); });
    // The last value written to a position is the one it holds.
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (i + 1 < m_cells.size() && m_cells[i + 1].key() == m_cells[i].key())
            continue;
        if (m_cells[i].kind != SheetCell::Blank)
            m_cells[out++] = m_cells[i];
    }
    m_cells.resize(out);
    m_inOrder = true;
    m_any = !m_cells.empty();
    m_lastKey = m_any ? m_cells.back().key() : 0;
}

const std::vector<SheetCell> &Worksheet::cells()
{
    normalise();
    return m_cells;
}

void Worksheet::autoFitColumns()
{
    normalise();
    m_widths.clear();
    for (const SheetCell &cell : m_cells) {
        if (cell.col >= m_widths.size())
            m_widths.resize(std::size_t(cell.col) + 1, 0);
        m_widths[cell.col] = std::max(m_widths[cell.col], cell.width);
    }
}

// ---- workbooks and the application ----

void Workbook::Activate()
{
    m_application->m_active = this;
}

Worksheet &Workbook::addSheet(const QString &name)
{
    m_moreSheets.push_back(std::make_unique<Worksheet>());
    m_moreSheets.back()->setName(name);
    return *m_moreSheets.back();
}

std::vector<Worksheet *> Workbook::sheets()
{
    std::vector<Worksheet *> all{&m_sheet};
    for (const std::unique_ptr<Worksheet> &sheet : m_moreSheets)
        all.push_back(sheet.get());
    return all;
}

Workbook &WorkbookCollection::add()
{
    m_books.push_back(std::make_unique<Workbook>(*m_application));
    Workbook &book = *m_books.back();
    book.Activate();
    return book;
}

Workbook &WorkbookCollection::Item(int index)
{
    if (index < 1 || index > Count())
        throw TabuloError(Error::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return *m_books[std::size_t(index) - 1];
}

void Application::release()
{
    if (m_released)
        return;
    m_released = true;
    for (const auto &book : m_workbooks.m_books) {
        const QString path = freshWorkbookPath(m_caption);
        writeXlsxWorkbook(book->sheets(), path, m_caption);
        m_paths.append(path);
    }
    if (!m_visible)
        return;
    for (const QString &path : std::as_const(m_paths))
        openWorkbook(path);
}

std::unique_ptr<Application> createObject(const QString &className)
{
    if (className.compare(QLatin1String("Excel.Application"), Qt::CaseInsensitive) != 0)
        throw TabuloError(Error::CannotCreateObject,
                          QStringLiteral("ActiveX component can't create object: ") + className);
    if (!spreadsheetProgramAvailable())
        throw TabuloError(Error::CannotCreateObject,
                          QStringLiteral("ActiveX component can't create object: no spreadsheet "
                                         "program to open workbooks with"));
    return std::make_unique<Application>();
}

QString sessionFolder()
{
    static QString folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("tabulo-export-XXXXXX")));
    if (!dir.isValid())
        objectDefinedError(QStringLiteral("no folder for the workbook: ") + dir.errorString());
    dir.setAutoRemove(false);
    folder = dir.path();
    return folder;
}

} // namespace tabulo::automation
