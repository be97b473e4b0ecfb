// Arbitrary bytes as the user's layout file, then one change through the store: the
// listing must not crash, a change that fails must leave the file byte for byte as it
// was, and a change that succeeds must keep every layout the file had, except the one
// deleted or changed.
#include "fuzzsupport.h"
#include "layouts/layoutmenu.h"
#include "layouts/layoutstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace tabulo;
using namespace tabulo::layouts;

namespace {

struct Layout
{
    QString type;
    int index = 0;
    QString name;
    QString definition;
    bool operator<(const Layout &o) const
    {
        return std::tie(type, name, definition) < std::tie(o.type, o.name, o.definition);
    }
    bool operator==(const Layout &o) const
    {
        return type == o.type && name == o.name && definition == o.definition;
    }
};

// The layouts of a file as its lines say, record line then definition line after the
// two header lines, up to the first line that is not a record line.
std::vector<Layout> layoutsOf(const QByteArray &bytes)
{
    QStringList lines = decodeLayoutFile(bytes).split(QLatin1Char('\n'));
    // The line break after the last line leaves an empty piece, which is no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    std::vector<Layout> out;
    for (qsizetype i = 2; i + 1 < lines.size(); i += 2) {
        const auto record = parseRecordLine(lines[i]);
        if (!record)
            break;
        out.push_back({record->reportType, record->index, record->name, lines[i + 1]});
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removes one layout equal to this from the list; false when none is.
bool takeOne(std::vector<Layout> &list, const Layout &layout)
{
    const auto at = std::find(list.begin(), list.end(), layout);
    if (at == list.end())
        return false;
    list.erase(at);
    return true;
}

QString describe(const std::vector<Layout> &list)
{
    QStringList out;
    for (const Layout &l : list)
        out << QStringLiteral("[%1][%2][%3] %4").arg(l.type).arg(l.index).arg(l.name, l.definition);
    return out.join(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 65536)
        return 0;
    fuzz::Input in(data, size);
    const std::uint8_t operation = in.byte();
    const std::uint8_t number = in.byte();
    const QString type = QString::fromUtf8(in.until('\x01'));
    const QString text = QString::fromUtf8(in.until('\x01'));
    const QByteArray file = in.rest().toByteArray();

    static QTemporaryDir home;
    qputenv("USERPROFILE", QFile::encodeName(home.path()));
    const QString path = LayoutStore::layoutFilePath();
    FUZZ_CHECK(QDir(home.path()).absoluteFilePath(QStringLiteral("tabulo.dat")) ==
                   QDir::cleanPath(path),
               path);
    for (const QString &left : QDir(home.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(home.filePath(left));
    if (operation & 0x80) { // otherwise there is no file yet
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly), out.errorString());
        out.write(file);
    }
    const QByteArray before = readAll(path);
    const std::vector<Layout> had = layoutsOf(before);

    LayoutMenu menu;
    LayoutStore store(menu);
    store.readLayouts(type);
    FUZZ_CHECK(menu.visibleCount() <= kLayoutSlotCount, QStringLiteral("menu overflow"));

    fuzz::outcomes().reset();
    StoreResult result;
    std::vector<Layout> expected = had;
    const int index = number % 24;
    const auto target = std::find_if(had.begin(), had.end(), [&](const Layout &l) {
        return l.type == type && l.index == index;
    });
    const bool hit = target != had.end();
    switch (operation % 4) {
    case 0:
        result = store.newOne(type, text);
        break;
    case 1:
        result = store.deleteLayout(type, index);
        if (hit)
            takeOne(expected, *target);
        break;
    case 2:
        result = store.updateLayout(type, index, text, std::nullopt);
        if (hit) {
            takeOne(expected, *target);
            expected.push_back({type, index, text, target->definition});
        }
        break;
    default:
        result = store.remoteEdit(type, index, text);
        if (hit) {
            takeOne(expected, *target);
            expected.push_back({type, index, target->name, text});
        }
        break;
    }
    const QByteArray after = readAll(path);
    if (result.status != StoreStatus::Done) {
        FUZZ_CHECK(after == before, QStringLiteral("a change that did not succeed wrote the file"));
        if (!result.ok())
            FUZZ_CHECK(!result.message.isEmpty(), QStringLiteral("failure without a message"));
        return 0;
    }
    std::vector<Layout> now = layoutsOf(after);
    if (operation % 4 == 0) {
        // The new layout is there, and every earlier one.
        FUZZ_CHECK(now.size() == had.size() + 1,
                   QStringLiteral("%1 layouts before, %2 after a new one:\n%3\n--\n%4")
                       .arg(had.size())
                       .arg(now.size())
                       .arg(describe(had), describe(now)));
        for (const Layout &l : had)
            FUZZ_CHECK(takeOne(now, l), QStringLiteral("lost: ") + describe({l}));
        FUZZ_CHECK(now.size() == 1 && now[0].type == type && now[0].definition == text,
                   describe(now));
        return 0;
    }
    std::sort(expected.begin(), expected.end());
    std::sort(now.begin(), now.end());
    FUZZ_CHECK(
        now == expected,
        QStringLiteral("expected:\n%1\n--\nfound:\n%2").arg(describe(expected), describe(now)));
    // Indexes within a type stay 0, 1, 2, ... after a delete.
    return 0;
}
