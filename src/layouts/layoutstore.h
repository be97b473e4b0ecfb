#pragma once

#include "layouts/layoutmenu.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tabulo {
class GridModel;
}

// The per-user file of ledger column layouts ("tabulo.dat" in the user's profile
// folder) and the operations that list, add, rename, redefine and delete layouts.
//
// The file: two header lines, then for every layout a record line
// "[<report type>][<index>][<name>]" followed by its layout definition line. Lines end
// in CR LF; the file is written in Windows-1252 when every character fits and in UTF-8
// otherwise, and read in either.
//
// Every change reads the whole file, changes its lines and writes the result to a new
// file in the same folder that replaces the old one only once it is complete, so a
// failed write leaves the old file whole and is reported with the system's reason. A
// new file left behind by a save that was cut short is removed by a later save once it
// is an hour old. A change that meets a record line it cannot read is abandoned
// without writing, so that no layout the user had is lost.
//
// The store owns no window. It fills the LayoutMenu it is given; the manage dialog,
// while open, installs the two hooks through which the store refills its list and
// closes it.
namespace tabulo::layouts {

enum class StoreStatus {
    Done,           // the file was changed
    NothingMatched, // no layout had the given type and index; the file is unchanged
    Refused,        // the layout could not be stored as asked (too many, bad text)
    Damaged,        // the file holds a record line that cannot be read; nothing written
    WriteFailed,    // the new file could not be written; the old one is unchanged
};

struct StoreResult
{
    StoreStatus status = StoreStatus::Done;
    QString message; // for the user, when the status is not Done or NothingMatched
    bool ok() const { return status == StoreStatus::Done || status == StoreStatus::NothingMatched; }
};

// Shows the result's message when the operation failed; returns whether it succeeded.
bool reportStoreResult(const StoreResult &result);

// Texts of the refusals and failures.
QString tooManyLayoutsMessage();
QString layoutNameBracketMessage();
QString reportTypeRefusedMessage(const QString &reportType);
QString lineBreakRefusedMessage();
QString damagedFileMessage(const QString &path, int lineNumber);
QString writeFailedMessage(const QString &path, const QString &reason);
QString unreadableFileMessage(const QString &path, const QString &reason);

// Whether a text can stand in a record line as a report type or a name.
bool isStorableName(const QString &text);

// One parsed record line.
struct LayoutRecord
{
    QString reportType;
    QString indexText; // as written in the file
    int index = 0;
    QString name;
};

// Parses a record line; nullopt when it is malformed: it does not split at "[" into
// exactly four pieces, its index is not a whole number from 0 to 19, or it has no
// closing "]" after the name.
std::optional<LayoutRecord> parseRecordLine(const QString &line);
QString recordLine(const QString &reportType, const QString &indexText, const QString &name);

// File text encoding: UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise.
QString decodeLayoutFile(const QByteArray &bytes);
// Windows-1252 when every character fits, UTF-8 otherwise.
QByteArray encodeLayoutFile(const QString &text);

// The header lines written when the file is created.
inline const QString kHeaderLine1 = QStringLiteral("Tabulo user defined layouts");
inline const QString kHeaderLine2 =
    QStringLiteral("Format 1: [report type][index][name] lines, each followed by its layout");

class LayoutStore final
{
public:
    explicit LayoutStore(LayoutMenu &menu) : m_menu(menu) {}
    LayoutStore(const LayoutStore &) = delete;
    LayoutStore &operator=(const LayoutStore &) = delete;

    // The folder of the layout file: USERPROFILE, or HOME when it is unset or empty.
    static QString userProfilePath();
    // The layout file: tabulo.dat in that folder.
    static QString layoutFilePath();

    // The grid whose row 1, column 0 names the current report type (the ledger grid).
    void setLedgerGrid(const GridModel *ledger) { m_ledger = ledger; }
    QString currentReportType() const;

    const LayoutMenu &menu() const { return m_menu; }

    // Fills the menu with the layouts of likeType, in slot order; stops listing at the
    // first record line it cannot read.
    void readLayouts(const QString &likeType);

    // Stores a new layout of the current report type with a default name.
    StoreResult newOne(const QString &NewformatString);
    StoreResult newOne(const QString &reportType, const QString &NewformatString);
    // Replaces the definition of one layout; its name stays.
    StoreResult remoteEdit(const QString &aType, int anumber, const QString &aFormat);
    // Replaces the name and/or the definition of one layout.
    StoreResult updateLayout(const QString &aType, int anumber,
                             const std::optional<QString> &newName,
                             const std::optional<QString> &newDefinition);
    // Removes one layout; the later layouts of its type move down one index.
    StoreResult deleteLayout(const QString &aType, int anumber);

    // Installed by the manage dialog while it is open.
    std::function<void()> refreshManageList;
    std::function<void()> closeManageDialog;

private:
    struct FileLines
    {
        bool exists = false;
        QStringList lines;
        QString readError;
    };
    struct Walk
    {
        struct Entry
        {
            int line = 0; // index into the lines of the record line
            LayoutRecord record;
        };
        std::vector<Entry> records; // the readable records, in file order
        int malformedLine = -1;     // index of the first unreadable record line, or -1
    };

    static FileLines readFile(const QString &path);
    static Walk walk(const QStringList &lines);
    static StoreResult writeFile(const QString &path, const QStringList &lines);
    StoreResult damaged(const QString &path, const Walk &walk, const QString &refillType);
    void closeDialog();

    LayoutMenu &m_menu;
    const GridModel *m_ledger = nullptr;
};

} // namespace tabulo::layouts
