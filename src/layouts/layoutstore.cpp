/*
 * Keeps layouts in a text file and shows those of one report type in the layout menu. The file
 * holds two heading lines, then a record line and a definition line for each layout. A change
 * reads the whole file, lets walk pair up the lines, edits the list in memory and writes all of it
 * back, which is why a file that cannot be read stops the change. Each change also refills the
 * menu from the file, whether it succeeded or not, and reports its outcome as a StoreResult.
 */
#include "layouts/layoutstore.h"

#include "core/messages.h"
#include "core/safesave.h"
#include "grid/gridmodel.h"
#include "text/textcodec.h"

#include <QDir>
#include <QFile>

namespace tabulo::layouts {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString decodeLayoutFile(const QByteArray &bytes)
{
    return text::decode(bytes);
}

// Uses the one-byte Windows code page while it can hold every character; a single character
// outside it turns the whole file into UTF-8.
QByteArray encodeLayoutFile(const QString &text)
{
    return text::fitsCp1252(text) ? text::toCp1252(text) : text.toUtf8();
}

QString tooManyLayoutsMessage()
{
    return QStringLiteral("A report type can hold at most 20 layouts. Delete one in Manage "
                          "Layouts before saving another.");
}

QString layoutNameBracketMessage()
{
    return QStringLiteral("A layout name cannot contain \"[\" or \"]\".");
}

QString reportTypeRefusedMessage(const QString &reportType)
{
    return QStringLiteral("Layouts cannot be saved for the report type \"%1\": a report type "
                          "that holds \"[\", \"]\" or a line break cannot be stored.")
        .arg(reportType);
}

QString lineBreakRefusedMessage()
{
    return QStringLiteral("A layout cannot be saved with a line break in its name or "
                          "definition. The file has been left as it was.");
}

QString damagedFileMessage(const QString &path, int lineNumber)
{
    return QStringLiteral("The layout file %1 cannot be read from line %2 on, so the change "
                          "was not saved. The file has been left as it was.")
        .arg(QDir::toNativeSeparators(path))
        .arg(lineNumber);
}

QString writeFailedMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The layout file %1 could not be written (%2). The change was not "
                          "saved; the file has been left as it was.")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString unreadableFileMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The layout file %1 could not be read (%2). The change was not "
                          "saved; the file has been left as it was.")
        .arg(QDir::toNativeSeparators(path), reason);
}

// Shows a box only for a failure, and returns the outcome so that the caller can stay in its
// current mode, as LayoutEditor::saveMethod does.
bool reportStoreResult(const StoreResult &result)
{
    if (result.ok())
        return true;
    showMessage(result.message, kDefaultTitle, MsgIcon::Warning);
    return false;
}

// Brackets delimit the fields of a record line and line breaks delimit the lines, so a name
// holding either could not be read back.
bool isStorableName(const QString &text)
{
    return !text.contains(QLatin1Char('[')) && !text.contains(QLatin1Char(']')) &&
           !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

// "[Sales][3][SalesLayout3]" splits at "[" into an empty piece, "Sales]", "3]" and
// "SalesLayout3]", and each field ends at its first "]". Exactly four pieces are required, so one
// more "[" in a name makes the line unreadable.
std::optional<LayoutRecord> parseRecordLine(const QString &line)
{
    const QStringList pieces = line.split(QLatin1Char('['));
    if (pieces.size() != 4)
        return std::nullopt;
    const auto upToBracket = [](const QString &piece) -> std::optional<QString> {
        const qsizetype close = piece.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        return piece.left(close);
    };
    const std::optional<QString> type = upToBracket(pieces[1]);
    const std::optional<QString> indexText = upToBracket(pieces[2]);
    const std::optional<QString> name = upToBracket(pieces[3]);
    if (!type || !indexText || !name)
        return std::nullopt;
    bool isNumber = false;
    const int index = indexText->trimmed().toInt(&isNumber);
    // The index is used directly as a menu slot, so only 0 to 19 may pass.
    if (!isNumber || index < 0 || index >= kLayoutSlotCount)
        return std::nullopt;
    // The index is kept as text too, so that updateLayout can write it back exactly as it was
    // spelled in the file.
    return LayoutRecord{*type, *indexText, index, *name};
}

// The counterpart of parseRecordLine. It does not check its arguments: names from outside must
// have passed isStorableName.
QString recordLine(const QString &reportType, const QString &indexText, const QString &name)
{
    return QLatin1Char('[') + reportType + QStringLiteral("][") + indexText + QStringLiteral("][") +
           name + QLatin1Char(']');
}

QString LayoutStore::userProfilePath()
{
    QString folder = qEnvironmentVariable("USERPROFILE");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("HOME");
    return folder;
}

// With neither environment variable set, the bare file name is resolved against the process's
// working directory.
QString LayoutStore::layoutFilePath()
{
    const QString folder = userProfilePath();
    if (folder.isEmpty())
        return QStringLiteral("tabulo.dat");
    return QDir(folder).filePath(QStringLiteral("tabulo.dat"));
}

// Reads the same cell as the editor's method of this name, so both use the same report type; an
// absent or too small grid gives an empty one.
QString LayoutStore::currentReportType() const
{
    if (!m_ledger || m_ledger->Rows() < 2 || m_ledger->Cols() < 1)
        return QString();
    return m_ledger->TextMatrix(1, 0);
}

// A file that does not exist is not an error: it gives no lines, and newOne then builds it from
// nothing. A file that exists but cannot be read sets readError, which callers must check before
// they use the lines.
LayoutStore::FileLines LayoutStore::readFile(const QString &path)
{
    FileLines result;
    QFile file(path);
    if (!file.exists())
        return result;
    result.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.readError = file.errorString();
        return result;
    }
    const QString text = decodeLayoutFile(file.readAll());
    // readAll cannot report a failure itself. Without this check a partly read file would pass for
    // a complete one, and the next change would write the shortened text back.
    if (file.error() != QFileDevice::NoError) {
        result.readError = file.errorString();
        return result;
    }
    // "a\r\nb\r\n" gives "a\r", "b\r" and an empty piece; the empty piece is dropped and the
    // carriage returns are cut below, leaving "a" and "b". Files with bare line feeds come out the
    // same.
    result.lines = text.split(QLatin1Char('\n'));
    // The line break after the last line leaves one empty piece behind it.
    if (!result.lines.isEmpty() && result.lines.last().isEmpty())
        result.lines.removeLast();
    for (QString &line : result.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return result;
}

// Stops at the first line that is not a record where one is due, because from there on the pairing
// of record and definition lines is unknown. The records found before it are still returned, so
// readLayouts can show them.
LayoutStore::Walk LayoutStore::walk(const QStringList &lines)
{
    Walk result;
    for (int line = 2; line < lines.size(); line += 2) {
        const std::optional<LayoutRecord> record = parseRecordLine(lines[line]);
        if (!record) {
            // Blank lines left at the end of the file hold no layout.
            bool restBlank = true;
            for (int rest = line; rest < lines.size() && restBlank; ++rest)
                restBlank = lines[rest].trimmed().isEmpty();
            if (!restBlank)
                result.malformedLine = line;
            return result;
        }
        if (line + 1 >= lines.size()) {
            // A record line without the definition line after it.
            result.malformedLine = line;
            return result;
        }
        result.records.push_back({line, *record});
    }
    return result;
}

// Writes the complete file, ending every line with CR LF, the last one included. readFile removes
// the one empty piece this leaves.
StoreResult LayoutStore::writeFile(const QString &path, const QStringList &lines)
{
    // A line feed inside a line would split it in two and leave a line that the next
    // reading takes for a damaged record: refuse the change rather than write it.
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\n')))
            return {StoreStatus::Refused, lineBreakRefusedMessage()};
    }
    QString text;
    // Two more characters a line for the line break: the lines "a" and "bc" need 3 + 4 = 7.
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += kCrLf;
    }
    // An empty reason means the file was saved.
    const QString reason = saveFileSafely(path, encodeLayoutFile(text));
    if (!reason.isEmpty())
        return {StoreStatus::WriteFailed, writeFailedMessage(path, reason)};
    return {};
}

StoreResult LayoutStore::damaged(const QString &path, const Walk &walk, const QString &refillType)
{
    readLayouts(refillType);
    return {StoreStatus::Damaged, damagedFileMessage(path, walk.malformedLine + 1)};
}

void LayoutStore::closeDialog()
{
    if (closeManageDialog)
        closeManageDialog();
}

void LayoutStore::readLayouts(const QString &likeType)
{
    // The slots are cleared before the file is opened, so a missing or unreadable file leaves an
    // empty menu and not the layouts of the previous report type.
    m_menu.separatorVisible = false;
    for (LayoutSlot &slot : m_menu.cd1)
        slot = LayoutSlot{};
    m_menu.reportType = likeType;

    const FileLines file = readFile(layoutFilePath());
    if (!file.exists || !file.readError.isEmpty())
        return;
    const Walk found = walk(file.lines);
    for (const Walk::Entry &entry : found.records) {
        if (entry.record.reportType != likeType)
            continue;
        m_menu.separatorVisible = true;
        // The record's index chooses the slot, not its order in the file. Should two records share
        // an index, the later one is shown.
        LayoutSlot &slot = m_menu.cd1[std::size_t(entry.record.index)];
        slot.visible = true;
        slot.caption = entry.record.name;
        slot.index = entry.record.index;
        // The line exists, because walk accepts a record only when a line follows it.
        slot.definition = file.lines[entry.line + 1];
    }
}

StoreResult LayoutStore::newOne(const QString &NewformatString)
{
    return newOne(currentReportType(), NewformatString);
}

// Adds a layout behind the last one of its report type and names it after the type and its index.
// Damage anywhere in the file stops it, since the lines after the last known record are dropped
// below. The manage dialog is closed on every path.
StoreResult LayoutStore::newOne(const QString &reportType, const QString &NewformatString)
{
    const QString path = layoutFilePath();
    const auto finish = [&](StoreResult result) {
        closeDialog();
        return result;
    };
    if (!isStorableName(reportType)) {
        readLayouts(reportType);
        return finish({StoreStatus::Refused, reportTypeRefusedMessage(reportType)});
    }
    FileLines file = readFile(path);
    if (!file.readError.isEmpty()) {
        readLayouts(reportType);
        return finish({StoreStatus::Damaged, unreadableFileMessage(path, file.readError)});
    }
    const Walk found = walk(file.lines);
    if (found.malformedLine >= 0)
        return finish(damaged(path, found, reportType));

    // Takes the index of the type's last record in file order, so the new layout continues from
    // there: after records 0, 1 and 2 it gets index 3, and for the type "Sales" the name
    // "SalesLayout3".
    int count = 0;
    int last = -1;
    for (const Walk::Entry &entry : found.records) {
        if (entry.record.reportType == reportType) {
            ++count;
            last = entry.record.index;
        }
    }
    // The second test covers a numbering with gaps: fewer than 20 layouts whose last index is 19
    // still leave no slot for the next one.
    if (count >= kLayoutSlotCount || last + 1 >= kLayoutSlotCount) {
        readLayouts(reportType);
        return finish({StoreStatus::Refused, tooManyLayoutsMessage()});
    }

    QStringList &lines = file.lines;
    // Lines after the last layout that hold nothing are dropped with the rewrite.
    const int keep = found.records.empty() ? int(qMin<qsizetype>(lines.size(), 2))
                                           : found.records.back().line + 2;
    while (lines.size() > keep)
        lines.removeLast();
    if (lines.size() < 1)
        lines.append(kHeaderLine1);
    if (lines.size() < 2)
        lines.append(kHeaderLine2);

    const QString index = QString::number(last + 1);
    const QString record =
        recordLine(reportType, index, reportType + QStringLiteral("Layout") + index);
    if (count == 0) {
        lines.append(record);
        lines.append(NewformatString);
    } else {
        for (const Walk::Entry &entry : found.records) {
            if (entry.record.reportType == reportType && entry.record.index == last) {
                lines.insert(entry.line + 2, NewformatString);
                lines.insert(entry.line + 2, record);
                break;
            }
        }
    }
    const StoreResult result = writeFile(path, lines);
    // Read again only after the write, so the menu shows what the file holds now, or its old
    // contents if the write failed.
    readLayouts(reportType);
    return finish(result);
}

// Passing no name keeps the stored one. The status goes back unreported, because saveMethod
// answers NothingMatched by saving a new layout.
StoreResult LayoutStore::remoteEdit(const QString &aType, int anumber, const QString &aFormat)
{
    StoreResult result = updateLayout(aType, anumber, std::nullopt, aFormat);
    closeDialog();
    return result;
}

// Rewrites the first record that matches type and index; an argument left out keeps its stored
// value. The other lines are written back untouched, so damage further down does not prevent the
// change.
StoreResult LayoutStore::updateLayout(const QString &aType, int anumber,
                                      const std::optional<QString> &newName,
                                      const std::optional<QString> &newDefinition)
{
    const QString path = layoutFilePath();
    const auto finish = [&](StoreResult result) {
        // The menu is refilled before the list is refreshed, since the manage dialog lists the
        // menu's slots.
        readLayouts(aType);
        if (refreshManageList)
            refreshManageList();
        return result;
    };
    if (newName && !isStorableName(*newName))
        return finish({StoreStatus::Refused, layoutNameBracketMessage()});
    FileLines file = readFile(path);
    if (!file.readError.isEmpty())
        return finish({StoreStatus::Damaged, unreadableFileMessage(path, file.readError)});
    const Walk found = walk(file.lines);
    for (const Walk::Entry &entry : found.records) {
        const LayoutRecord &record = entry.record;
        if (record.reportType != aType || record.index != anumber)
            continue;
        file.lines[entry.line] =
            recordLine(record.reportType, record.indexText, newName.value_or(record.name));
        if (newDefinition)
            file.lines[entry.line + 1] = *newDefinition;
        return finish(writeFile(path, file.lines));
    }
    // Reached when no record matched: behind a damaged line the layout may still exist, so this is
    // reported as damage and not as NothingMatched.
    if (found.malformedLine >= 0)
        return finish({StoreStatus::Damaged, damagedFileMessage(path, found.malformedLine + 1)});
    return finish({StoreStatus::NothingMatched, QString()});
}

// Removes a layout and closes the gap in its type's numbering: with 0, 1 and 2 stored, deleting 1
// turns 2 into 1, while the names stay as they are. A damaged file is refused, as records behind
// the damage could not be renumbered.
StoreResult LayoutStore::deleteLayout(const QString &aType, int anumber)
{
    const QString path = layoutFilePath();
    const auto finish = [&](StoreResult result) {
        readLayouts(aType);
        closeDialog();
        return result;
    };
    FileLines file = readFile(path);
    if (!file.readError.isEmpty())
        return finish({StoreStatus::Damaged, unreadableFileMessage(path, file.readError)});
    const Walk found = walk(file.lines);
    if (found.malformedLine >= 0)
        return finish({StoreStatus::Damaged, damagedFileMessage(path, found.malformedLine + 1)});

    // The number of records stands for no match.
    std::size_t match = found.records.size();
    for (std::size_t i = 0; i < found.records.size(); ++i) {
        const LayoutRecord &record = found.records[i].record;
        if (record.reportType == aType && record.index == anumber) {
            match = i;
            break;
        }
    }
    if (match == found.records.size())
        return finish({StoreStatus::NothingMatched, QString()});

    QStringList &lines = file.lines;
    // Renumber first, while the line numbers of the walk still hold.
    for (std::size_t i = match + 1; i < found.records.size(); ++i) {
        const Walk::Entry &entry = found.records[i];
        // An index of 0 after the removed layout breaks the numbering already; it keeps
        // its number rather than become one no reader accepts.
        if (entry.record.reportType != aType || entry.record.index == 0)
            continue;
        lines[entry.line] = recordLine(entry.record.reportType,
                                       QString::number(entry.record.index - 1), entry.record.name);
    }
    const int removed = found.records[match].line;
    // The record line and its definition go together, which keeps later records on even lines.
    lines.remove(removed, 2);
    return finish(writeFile(path, lines));
}

} // namespace tabulo::layouts
