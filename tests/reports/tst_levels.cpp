/*
 * Tests the path from a report CSV to filled level grids, checking both the grid contents and the
 * calls made to the surrounding application. Most tests load a file into grids and state that
 * belong to the test object, then inspect those grids, the flags in the state and what the
 * recording host and message objects noted down. Level 2 is built by a separate call that reads
 * the already loaded report grid, so a load has to come first. Large results are turned into text
 * and compared with stored files, while row colouring and blank-row hiding are tried on small
 * local grids without any file.
 */
#include "grid/gridmodel.h"
#include "recordinghost.h"
#include "reports/gridsetup.h"
#include "reports/levels.h"
#include "reports/reportload.h"
#include "testsupport.h"

#include <QFile>
#include <QTest>

using namespace tabulo;
using namespace tabulo::reports;

namespace {

// The macro has to expand to a string literal, because it is joined with "/data/" at compile time
// inside QStringLiteral.
QString dataPath(const QString &name)
{
    return QStringLiteral(TABULO_TEST_DATA "/data/") + name;
}

// Everything a level grid shows, as text: counts, column settings, and per row its
// flags, back colour, bold and alignment per column, and texts. Fitted widths depend
// on the machine's fonts, so only widths given by format cells are written.
QString dump(const GridModel &g, const QList<int> &givenWidths)
{
    QString out;
    QTextStream s(&out);
    s << "rows " << g.Rows() << " cols " << g.Cols() << " fixed " << g.FixedRowCount() << "/"
      << g.FixedColCount() << " wrap " << g.WrapText() << " mergeHeadings " << g.MergeHeaderCells()
      << "\n";
    for (int c = 0; c < g.Cols(); ++c) {
        s << "col " << c << " hidden " << g.ColHidden(c) << " type " << g.ColDataType(c)
          << " format '" << g.ColumnFormat(c) << "'";
        // A width is written only for the columns the caller lists; for the others the line simply
        // ends after the format.
        if (givenWidths.contains(c))
            s << " width " << g.ColWidth(c);
        s << "\n";
    }
    for (int r = 0; r < g.Rows(); ++r) {
        // Bold and alignment get one character or number per column, in column order, so a
        // difference can be traced to its column. With three columns of which only the middle is
        // bold, the text is ".B.".
        QString bold, align;
        QStringList backs, texts;
        for (int c = 0; c < g.Cols(); ++c) {
            bold += g.bold(r, c) ? QLatin1Char('B') : QLatin1Char('.');
            align += QString::number(int(g.alignment(r, c)));
            const QString back = QString::number(g.backColour(r, c));
            // Each distinct colour is kept once, in order of first appearance. A uniformly
            // coloured row therefore shows a single number, and a mixed one shows several joined
            // by "/", without saying which column has which.
            if (!backs.contains(back))
                backs << back;
            texts << g.TextMatrix(r, c);
        }
        s << "row " << r << (g.RowHidden(r) ? " hidden" : "")
          << (g.RowIsSubtotal(r) ? " subtotal" : "") << (g.MergeRowCells(r) ? " merge" : "")
          << " back " << backs.join(QLatin1Char('/')) << " bold " << bold << " align " << align
          << ": " << texts.join(QLatin1Char('|')) << "\n";
    }
    return out;
}

// A failed check in here returns from this helper only, not from the test that called it. The test
// is still marked as failed, but its next lines run, so one run can report several differing
// golden files.
void compareGolden(const QString &actual, const QString &name)
{
    const QString path = dataPath(name);
    // With this variable set, the current output replaces the stored file and nothing is compared,
    // so the new files have to be read through before they are relied on.
    if (qEnvironmentVariableIsSet("TABULO_UPDATE_GOLDEN")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(actual.toUtf8());
        return;
    }
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QString expected = QString::fromUtf8(f.readAll());
    // The whole text is printed first because QCOMPARE shortens long strings in its failure
    // message.
    if (actual != expected)
        qWarning().noquote() << "actual" << name << ":\n" << actual;
    QCOMPARE(actual, expected);
}

} // namespace

// The grids, host and state are members shared by all test functions. What keeps the tests
// independent is init(), which Qt Test runs before each function and before each row of a
// data-driven one.
class TestLevels final : public QObject
{
    Q_OBJECT

    GridModel m_report, m_l1, m_l12, m_l2;
    test::RecordingHost m_host;
    LevelState m_state;

    // The tests read the member grids after a load, so the bundle must refer to these grids and
    // not hold copies of them.
    ReportGrids grids() { return ReportGrids{m_report, m_l1, m_l12, m_l2}; }

    bool load(const char *name)
    {
        return loadReport(dataPath(QString::fromLatin1(name)), grids(), m_state, m_host);
    }

private Q_SLOTS:
    void init()
    {
        // Rows are dropped before the setup calls so that cell contents from the preceding test
        // cannot show up in the next one.
        for (GridModel *g : {&m_report, &m_l1, &m_l12, &m_l2})
            g->setRows(0);
        setupReportGrid(m_report);
        setupLevelGrid(m_l1, 1);
        setupLevelGrid(m_l12, 0);
        setupLevelGrid(m_l2, 2);
        m_host = test::RecordingHost();
        m_state = LevelState();
        // A caption is put in on purpose: the later checks that it is empty would prove nothing if
        // it had started out empty.
        m_state.levelSortCaption = QStringLiteral("Sorted by Ref (Ascending)");
    }

    void reportLevels()
    {
        test::RecordingMessages messages;
        QVERIFY(load("report.csv"));
        QVERIFY(messages.boxes.isEmpty());
        QVERIFY(!m_state.reportFormatError);
        QVERIFY(m_state.levelSortCaption.isEmpty());
        QCOMPARE(m_report.Rows(), 19); // the empty row after the last line is gone
        compareGolden(dump(m_l1, {4, 6}), QStringLiteral("golden_level1.txt"));
        compareGolden(dump(m_l12, {4, 6}), QStringLiteral("golden_level12.txt"));
        QCOMPARE(m_host.pages, (QList<int>{Page::Level1, Page::Level1}));
        QCOMPARE(m_host.eventRounds, 1);
        // Captions are recorded in order, so this pins the sequence as well as the number: the
        // same pair of waiting captions comes twice in one load.
        QCOMPARE(m_host.captions,
                 (QStringList{kWaitCaption2, kWaitCaption3, kWaitCaption2, kWaitCaption3}));
        QCOMPARE(m_host.coloured,
                 (QStringList{QStringLiteral("VSFlexGridL1"), QStringLiteral("VSFlexGridL1"),
                              QStringLiteral("VSFlexGridL0"), QStringLiteral("VSFlexGridL0")}));
        // The last row never counts for the section test: Level 1's only coloured row
        // is its last.
        QVERIFY(!hasSectionRows(m_l1));
        QVERIFY(hasSectionRows(m_l12));
    }

    void exampleReport()
    {
        test::RecordingMessages messages;
        QVERIFY(loadReport(QStringLiteral(TABULO_SOURCE_DIR "/examples/report.csv"), grids(),
                           m_state, m_host));
        QVERIFY(messages.boxes.isEmpty());
        QVERIFY(!m_state.reportFormatError);
        QCOMPARE(m_l1.Cols(), 12);
        QCOMPARE(m_l1.ColWidth(4), 2400);
        QVERIFY(m_l1.WrapText());
        // The level grid has four rows above its data and the report grid three, so equal
        // differences mean one level row per report row. A report grid of 19 rows, for example,
        // has 16 data rows and needs a level grid of 20.
        QCOMPARE(m_l12.Rows() - 4, m_report.Rows() - 3);
        QVERIFY(hasSectionRows(m_l12));
    }

    void groupLevel()
    {
        QVERIFY(load("report.csv"));
        // The load has already recorded its own page changes; they are cleared so that the later
        // check sees only those of buildLevel2.
        m_host.pages.clear();
        m_state.groupNumber = 1;
        m_state.groupTitle = QStringLiteral("Sales");
        QVERIFY(buildLevel2(m_report, m_l2, m_state, m_host));
        compareGolden(dump(m_l2, {4, 6}), QStringLiteral("golden_level2_group1.txt"));
        QCOMPARE(m_host.pages, QList<int>{Page::Level2});
        QCOMPARE(m_state.levelSortCaption, QString());

        // A smaller group afterwards leaves nothing of the first behind.
        m_state.groupNumber = 2;
        m_state.groupTitle = QStringLiteral("Costs");
        QVERIFY(buildLevel2(m_report, m_l2, m_state, m_host));
        compareGolden(dump(m_l2, {4, 6}), QStringLiteral("golden_level2_group2.txt"));
    }

    void developerModeShowsCodeColumns()
    {
        // Must be set before the load, since the level 1 columns and rows checked below are filled
        // and shown or hidden during it.
        m_state.developerMode = true;
        QVERIFY(load("report.csv"));
        QVERIFY(!m_l1.ColHidden(0) && !m_l1.ColHidden(2) && !m_l1.RowHidden(2));
        m_host.pages.clear();
        m_state.groupNumber = 2;
        QVERIFY(buildLevel2(m_report, m_l2, m_state, m_host));
        QCOMPARE(m_host.pages, (QList<int>{Page::Level2, Page::Level2}));
        // Only the pages were cleared after the load, so this count covers the load and the level
        // 2 build together.
        QCOMPARE(m_host.eventRounds, 2);
        QVERIFY(!m_l2.ColHidden(1));
    }

    void malformedFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("headingsUpTo"); // last level-grid column given a heading
        QTest::newRow("three fields") << "report_pipes.csv"
                                      << "Wrong number of pipes in colformat for column 10" << 5;
        QTest::newRow("row wider than headings")
            << "report_extra.csv"
            << "One of your data rows may have an extra column - eg unquoted strings with "
               "commas cause this"
            << 7;
    }
    void malformedFormats()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(int, headingsUpTo);
        test::RecordingMessages messages;
        test::EndRecorder end;
        // A format error still makes loadReport return true. The failure shows only in
        // reportFormatError, so a caller that looks at the return value alone would miss it.
        QVERIFY(loadReport(dataPath(file), grids(), m_state, m_host));
        QVERIFY(m_state.reportFormatError);
        // Level 1 fills twice, so the box comes twice; Level 1/2 is never built.
        QCOMPARE(messages.texts(), (QStringList{message, message}));
        QCOMPARE(messages.boxes.first().title, kDefaultTitle);
        QCOMPARE(m_host.pages, (QList<int>{Page::ReportData, Page::ReportData}));
        QCOMPARE(m_host.eventRounds, 0);
        QCOMPARE(end.calls, 0);
        QCOMPARE(m_l1.Rows(), 4);
        QCOMPARE(m_l1.TextMatrix(3, 3), QStringLiteral("Ref"));
        QCOMPARE(m_l1.TextMatrix(3, headingsUpTo),
                 headingsUpTo == 5 ? QStringLiteral("January") : QStringLiteral("Date"));
        QCOMPARE(m_l1.backColour(4 < m_l1.Rows() ? 4 : 3, 0), 0);
        // Four rows are just the heading rows left by the setup in init(), and the title cell
        // checked next stays empty because this level was not filled.
        QCOMPARE(m_l12.Rows(), 4);
        QVERIFY(m_l12.TextMatrix(0, 3).isEmpty());
        QVERIFY(m_host.coloured.isEmpty());
    }

    void invalidTypeEndsProgram()
    {
        test::RecordingMessages messages;
        test::EndRecorder end;
        // Unlike a format error, an unknown column type makes the load return false and asks for
        // the program to end, which the recorder counts instead of letting the test process stop.
        QVERIFY(!load("report_badtype.csv"));
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("invalid column type on columnDescription")});
        QCOMPARE(end.calls, 1);
        QCOMPARE(m_l12.Rows(), 4);
    }

    void reportWithoutValueColumns()
    {
        test::RecordingMessages messages;
        QVERIFY(load("report_novalues.csv"));
        QVERIFY(messages.boxes.isEmpty());
        for (GridModel *g : {&m_l1, &m_l12}) {
            // Five columns make column 4 the last one, and six rows mean four heading rows plus
            // two data rows, so cell (5, 4) below is the bottom right corner.
            QCOMPARE(g->Cols(), 5);
            QCOMPARE(g->Rows(), 6);
            QCOMPARE(g->TextMatrix(0, 3),
                     g == &m_l1 ? QStringLiteral("Level 1") : QStringLiteral("Level 1/2"));
            QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("Labels Only"));
            QCOMPARE(g->TextMatrix(5, 4), QStringLiteral("Net"));
        }
        m_state.groupNumber = 1;
        QVERIFY(buildLevel2(m_report, m_l2, m_state, m_host));
        QCOMPARE(m_l2.Cols(), 5);
        QCOMPARE(m_l2.TextMatrix(4, 1), QStringLiteral("N"));
    }

    void missingReport()
    {
        test::RecordingMessages messages;
        test::EndRecorder end;
        QVERIFY(!load("no such report.csv"));
        QCOMPARE(messages.boxes.size(), 1);
        // Only the start of the message is fixed here; the text after the path may vary. The
        // caption check further down uses the full message as it was shown.
        QVERIFY(messages.texts().first().startsWith(QStringLiteral("Cannot open the report file ") +
                                                    dataPath("no such report.csv")));
        QCOMPARE(m_host.captions, QStringList{nothingShownCaption(messages.texts().first())});
        // A file that cannot be opened fails the load without ending the program, and no page is
        // switched to.
        QCOMPARE(end.calls, 0);
        QVERIFY(m_host.pages.isEmpty());
    }

    void rowColours_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("bold");
        QTest::newRow("1/2 group") << 0 << "Group" << Colour::LightGrey << false;
        QTest::newRow("1/2 formula") << 0 << "Formula" << Colour::InactiveBorder << true;
        QTest::newRow("1 formula") << 1 << "Formula" << Colour::LightGrey << true;
        QTest::newRow("1 group") << 1 << "Group" << Colour::None << false;
        QTest::newRow("2 group") << 2 << "Group" << Colour::LightGrey << true;
        QTest::newRow("2 formula") << 2 << "Formula" << Colour::None << false;
        QTest::newRow("code") << 0 << "Code" << Colour::None << false;
    }
    // Rows from 5 on are coloured by type; the first data row (row 4) never is.
    void rowColours()
    {
        QFETCH(int, level);
        QFETCH(QString, type);
        QFETCH(int, colour);
        QFETCH(bool, bold);
        GridModel g;
        // colourLevelRows is given no level, so the level reaches it only through the grid
        // prepared here. That is why the same type can expect different colours: "Group" is grey
        // on levels 0 and 2 but uncoloured on level 1.
        setupLevelGrid(g, level);
        g.setRows(7);
        g.setCols(7);
        for (int r = 4; r < 7; ++r)
            g.setTextMatrix(r, 0, type);
        colourLevelRows(g);
        QCOMPARE(g.backColour(4, 0), Colour::None);
        QVERIFY(!g.RowIsSubtotal(4));
        for (int r = 5; r < 7; ++r) {
            // The first and last columns are both checked to show that the colour spans the full
            // row.
            QCOMPARE(g.backColour(r, 0), colour);
            QCOMPARE(g.backColour(r, 6), colour);
            QCOMPARE(g.bold(r, 3), bold);
            // A row is expected to be a subtotal exactly when it has a colour; bold is a separate
            // matter, as the grey but not bold "1/2 group" case shows.
            QCOMPARE(g.RowIsSubtotal(r), colour != Colour::None);
        }
    }

    void blankRuns_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("hidden"); // one flag per data row
        // A blank row is hidden when the row after it is blank too, so each run keeps its last
        // blank as a separator. Here the blanks at positions 1 and 2 are followed by blanks and
        // vanish, while the one at 3 is followed by "Code" and stays, giving 01100.
        QTest::newRow("three blanks") << QStringList{"Code", "", "", "", "Code"} << "01100";
        QTest::newRow("single blank stays") << QStringList{"Code", "", "Code"} << "000";
        QTest::newRow("last row never hidden") << QStringList{"Code", "", ""} << "010";
        QTest::newRow("first rows blank") << QStringList{"", "", "Code"} << "100";
    }
    void blankRuns()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, hidden);
        GridModel g;
        // Data starts at row 4, below the heading rows, so type i goes into row 4 + i and its flag
        // is read back from the same row.
        g.setRows(4 + int(types.size()));
        g.setCols(5);
        for (int i = 0; i < types.size(); ++i)
            g.setTextMatrix(4 + i, 0, types[i]);
        hideBlankRuns(g);
        QString flags;
        for (int i = 0; i < types.size(); ++i)
            flags += g.RowHidden(4 + i) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(flags, hidden);
    }
};

// The test class is declared in this source file, so the moc output for its Q_OBJECT has to be
// included here, after the class.
QTEST_MAIN(TestLevels)
#include "tst_levels.moc"
