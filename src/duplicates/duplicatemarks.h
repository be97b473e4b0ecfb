#pragma once

#include "duplicates/duplicates.h"

#include <QString>
#include <QStringList>

#include <vector>

// The groups a user has marked "not a duplicate" (a monthly rent, say), kept in a file
// of the program's own beside tabulo.dat. A mark names the report type, the rule (its
// words) and the texts of the rule's columns the group's lines agree on, with the
// number of lines the group had: a group that gains a line is shown again.
namespace tabulo::duplicates {

struct Mark
{
    QString reportType;
    QString rule; // the rule's words, as ruleWords gives them
    QStringList texts;
    int lines = 0;
    bool operator==(const Mark &) const = default;
};

class MarkStore final
{
public:
    // The store's file: tabulo_duplicates.dat in the user's profile folder (the home
    // folder where there is none), as tabulo.dat.
    static QString defaultPath();

    explicit MarkStore(QString path = defaultPath());

    // Reads the file. Returns the message for a file that cannot be read or is damaged:
    // the check then goes on as if nothing were marked, and no mark is written over the
    // file until it reads again. A missing file holds no marks.
    QString load();
    bool readable() const { return m_readable; }
    const std::vector<Mark> &marks() const { return m_marks; }

    // Whether the group is marked and has not gained a line since.
    bool isMarked(const QString &reportType, const QString &rule, const Group &group) const;
    // Marks the group, or takes its mark away; the message when the file cannot be
    // written (or could not be read), the marks then as they were.
    QString mark(const QString &reportType, const QString &rule, const Group &group);
    QString unmark(const QString &reportType, const QString &rule, const Group &group);

private:
    QString save(std::vector<Mark> marks);

    QString m_path;
    bool m_readable = true;
    QString m_readMessage;
    std::vector<Mark> m_marks;
};

} // namespace tabulo::duplicates
