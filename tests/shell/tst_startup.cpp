// Start-up through the program's own start function: the command line, the refusal
// of an empty one, the caption and the state of the toolbars and menus after start.
#include "examplewindows.h"
#include "find/finddialog.h"
#include "shell/buttonbar.h"
#include "shell/popmenu.h"
#include "shell/tabcontrol.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>

using namespace tabulo;

// QtTest calls init and cleanup around every test function and again around every data row, so
// each row starts the program with no recorded boxes or end calls left from the row before.
class StartupTest final : public QObject
{
    Q_OBJECT

private:
    // Null outside the span from init to cleanup. A _data function runs before the first init, so
    // it must not call fixture() or start(); its rows therefore carry markers such as "%F", which
    // the test function replaces once the scratch folder exists.
    std::unique_ptr<test::ScratchProgram> m_run;

    // An empty file in the scratch folder.
    QString fixture(const QString &name) const { return m_run->emptyFile(name); }
    MDImain &start(const QStringList &arguments) { return m_run->launch(arguments); }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<test::ScratchProgram>();
        // A failure here makes QtTest skip the test function, so no test works with an unusable
        // scratch folder.
        QVERIFY(m_run->isValid());
    }

    // Without this reset, the assignment in init would build the next program before deleting the
    // old one, and two would exist at once.
    void cleanup() { m_run.reset(); }

    // Calls startTabulo directly instead of start(), because the refusal shows in its false
    // result.
    void emptyCommandLine_refusesAndEnds()
    {
        QVERIFY(!startTabulo({}));
        // QCOMPARE leaves the function when it fails, so first() below is never reached with an
        // empty list.
        QCOMPARE(m_run->messages.boxes.size(), 1);
        const MessageBoxRequest &box = m_run->messages.boxes.first();
        QCOMPARE(box.text,
                 QStringLiteral("This may only be invoked from Corvane Application Software"));
        QCOMPARE(box.title, QStringLiteral("TABULO - Windows Reporting Tool"));
        QCOMPARE(box.icon, MsgIcon::Critical);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(m_run->ends.calls, 1);
        // Windows may exist after the refusal, but none may be visible; the message names the one
        // that is.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }

    // "%F" stands for an existing (empty) file in the test's folder.
    void commandLine_data()
    {
        // Names and types must match the QFETCH lines in commandLine(), and each row streams its
        // values in this column order.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("drillCodes");
        QTest::addColumn<bool>("ledgerOnly");

        QTest::newRow("report") << QStringList{"%F", "1"} << "1"
                                << "" << false;
        QTest::newRow("ledger") << QStringList{"%F", "3"} << "3"
                                << "" << true;
        QTest::newRow("ledger with codes") << QStringList{"%F", "3", "4000|4010"} << "3"
                                           << "4000|4010" << true;
        // A fourth field leaves the code list empty: "4000" is not kept, although the level is
        // still "3" and the ledger-only state still holds.
        QTest::newRow("four fields: no codes") << QStringList{"%F", "3", "4000", "4010"} << "3"
                                               << "" << true;
        // An upper-case B at the end of the level counts as 1, so "B" gives "1" and "1B" gives
        // "11", while "b" is passed on as it is.
        QTest::newRow("trailing B") << QStringList{"%F", "B"} << "1"
                                    << "" << false;
        QTest::newRow("1B") << QStringList{"%F", "1B"} << "11"
                            << "" << false;
        QTest::newRow("lower-case b stays") << QStringList{"%F", "b"} << "b"
                                            << "" << false;
        // Two spaces: an empty level between them, and "3" becomes the code list.
        QTest::newRow("two spaces") << QStringList{"%F", "", "3"} << ""
                                    << "3" << false;
        // Ledger-only goes by the level's numeric value, not its spelling: "3.0" and "03" both
        // equal 3, yet the load request must carry them as typed.
        QTest::newRow("3.0 is ledger-only") << QStringList{"%F", "3.0"} << "3.0"
                                            << "" << true;
        QTest::newRow("03 is ledger-only") << QStringList{"%F", "03"} << "03"
                                           << "" << true;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, level);
        QFETCH(QString, drillCodes);
        QFETCH(bool, ledgerOnly);
        const QString file = fixture(QStringLiteral("input.csv"));
        arguments.replaceInStrings(QStringLiteral("%F"), file);

        MDImain &main = start(arguments);
        // The spy can be attached after start() because the command line is handled later, from
        // the event loop; captionToolbarAndMenusAfterStart finds the counter still at 0 at this
        // point.
        QSignalSpy loads(&main, &MDImain::loadRequested);
        // Runs the event loop until the counter reaches 1 or the time limit passes; a plain
        // QCOMPARE would see 0.
        QTRY_COMPARE(main.commandLineHandled(), 1);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.first().at(0).toString(), file);
        QCOMPARE(loads.first().at(1).toString(), level);
        // The code list and the ledger-only flag are read from the window's state, as only the
        // path and level are checked in the signal.
        QCOMPARE(main.state().drillCodes, drillCodes);
        QCOMPARE(main.state().ledgerOnly, ledgerOnly);
        QVERIFY(main.analysisWindow());
        // The parent is the MDI subwindow around the analysis window, and it is the subwindow that
        // gets maximised.
        QVERIFY(main.analysisWindow()->parentWidget()->isMaximized());
        QCOMPARE(m_run->ends.calls, 0);
    }

    void levelThatLoadsNothing_staysOnWaitPage()
    {
        MDImain &main = start({fixture(QStringLiteral("input.csv")), QStringLiteral("11")});
        QTRY_COMPARE(main.commandLineHandled(), 1);
        frmAnalyze *analysis = main.analysisWindow();
        // Page 6 is the wait page. badCommandLine expects the same index with another text, so the
        // index alone does not tell waiting from failure.
        QCOMPARE(analysis->CurrTab(), 6);
        QCOMPARE(analysis->waitLabel()->text(), QStringLiteral("Generating Report. Please Wait."));
        QVERIFY(m_run->messages.boxes.isEmpty());
    }

    // A command line the suite cannot have written, or a file that cannot be read: a
    // message, and the wait page says that nothing could be shown, and why, instead of
    // promising a report. The program goes on. "%D" stands for the test's folder, "%U"
    // for a file there that its owner may not read.
    void badCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("why");
        // Serves as both message and reason, since the box and the wait page give the same
        // explanation when the level is missing.
        const QString noLevel = QStringLiteral(
            "The command line \"%D/missing.csv\" names no level. Tabulo expects the path of a "
            "file followed by its level: 1 for a report, 3 for a ledger.");
        // arg() replaces only numbered markers such as %1, so a "%D" or "%U" inside the inserted
        // name survives until badCommandLine() fills it in.
        const auto cannotOpen = [](const QString &file) {
            return QStringLiteral("The file \"%1\" cannot be opened: it does not exist or "
                                  "cannot be read.")
                .arg(file);
        };
        QTest::newRow("no level") << QStringList{"%D/missing.csv"} << noLevel << noLevel;
        QTest::newRow("missing report")
            << QStringList{"%D/missing.csv", "1"} << cannotOpen("%D/missing.csv")
            << "The file \"%D/missing.csv\" does not exist.";
        QTest::newRow("missing ledger")
            << QStringList{"%D/missing.csv", "3", "4000"} << cannotOpen("%D/missing.csv")
            << "The file \"%D/missing.csv\" does not exist.";
        QTest::newRow("a folder") << QStringList{"%D", "1"} << cannotOpen("%D")
                                  << "\"%D\" is a folder, not a file.";
        QTest::newRow("no file") << QStringList{"", "1"}
                                 << "The command line names no file to show."
                                 << "The command line names no file to show.";
#ifdef Q_OS_UNIX
        // The device exists, so it is refused for its kind. The box keeps the general text and
        // only the wait page gives the precise reason.
        QTest::newRow("a device")
            << QStringList{"/dev/null", "3"} << cannotOpen("/dev/null")
            << "\"/dev/null\" is a device or another special file, not a file of data.";
        QTest::newRow("unreadable") << QStringList{"%U", "1"} << cannotOpen("%U")
                                    << "The file \"%U\" cannot be read: Permission denied.";
#endif
    }

    void badCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(QString, why);
        // Only the "unreadable" row needs this file. It is created first and loses its permissions
        // afterwards.
        if (arguments.first() == QLatin1String("%U")) {
            const QString file = fixture(QStringLiteral("secret.csv"));
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
            // Permissions do not stop a user such as root. The file would then open and the
            // expected refusal could not occur, so the row is skipped.
            if (QFile(file).open(QIODevice::ReadOnly))
                QSKIP("this user reads every file");
            arguments.replaceInStrings(QStringLiteral("%U"), file);
            message.replace(QStringLiteral("%U"), file);
            why.replace(QStringLiteral("%U"), file);
        }
        // The expected texts get the same replacement as the arguments, so they name the real
        // path: "%D/missing.csv" becomes the scratch folder followed by "/missing.csv". Rows
        // without the marker stay unchanged.
        arguments.replaceInStrings(QStringLiteral("%D"), m_run->folder());
        message.replace(QStringLiteral("%D"), m_run->folder());
        why.replace(QStringLiteral("%D"), m_run->folder());

        MDImain &main = start(arguments);
        QSignalSpy loads(&main, &MDImain::loadRequested);
        QTRY_COMPARE(main.commandLineHandled(), 1);
        // Comparing the whole list checks the text and also that exactly one box appeared, which
        // makes first() below valid.
        QCOMPARE(m_run->messages.texts(), QStringList{message});
        QCOMPARE(m_run->messages.boxes.first().title, QStringLiteral("Tabulo"));
        QCOMPARE(m_run->messages.boxes.first().icon, MsgIcon::Critical);
        QCOMPARE(loads.size(), 0);
        QCOMPARE(main.analysisWindow()->CurrTab(), 6);
        QCOMPARE(main.analysisWindow()->waitLabel()->text(),
                 QStringLiteral("Nothing could be shown.\n") + why);
        QCOMPARE(m_run->ends.calls, 0);
        QVERIFY(main.isVisible());
    }

    void commandLineHandledOnce()
    {
        MDImain &main = start({fixture(QStringLiteral("input.csv")), QStringLiteral("7")});
        QSignalSpy loads(&main, &MDImain::loadRequested);
        QTRY_COMPARE(main.commandLineHandled(), 1);
        // Activating the window again must not repeat the load. The event is also sent directly,
        // so the check does not depend on the platform delivering an activation.
        QApplication::setActiveWindow(&main);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&main, &activate);
        // Gives a wrongly queued second load time to arrive. QTRY_COMPARE could not show this, as
        // it stops at the first match, and the count is already 1.
        QTest::qWait(20);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    }

    void captionToolbarAndMenusAfterStart()
    {
        MDImain &main = start({fixture(QStringLiteral("input.csv")), QStringLiteral("7")});
        // No event loop has run yet, so the caption below is still the frame's own, without the
        // child's.
        QCOMPARE(main.commandLineHandled(), 0);
        QCOMPARE(main.windowTitle(), QStringLiteral("Tabulo Version:3.0.34"));
        QTRY_COMPARE(main.commandLineHandled(), 1);
        // The maximised child's caption joins the frame's, as in every MDI frame.
        QCOMPARE(main.windowTitle(), QStringLiteral("Tabulo Version:3.0.34 - [Report Analysis]"));
        QVERIFY(main.isMaximized());

        // A null caption marks a separator, for which key, shown and enabled are not compared.
        struct Button
        {
            const char *caption;
            const char *key;
            bool shown;
            bool enabled;
        };
        const Button expected[] = {
            {"Level 1", "Level1", true, false},
            {"Level 2", "Level2", true, false},
            {"Level1+2", "Level1And2", true, false},
            {nullptr, nullptr, true, true},
            {"Find", "Find", true, true},
            {"Print", "Print", true, true},
            {"Save", "Save", false, false},
            {"Back", "Back", true, true},
            {"Excel", "Excel", true, true},
            {"Quit", "Quit", true, true},
        };
        ButtonBar *bar = main.tbMain();
        QCOMPARE(bar->count(), 10);
        // Button positions count from 1 and the array from 0, so position 4, the separator, is
        // checked against expected[3].
        for (int index = 1; index <= 10; ++index) {
            const Button &want = expected[index - 1];
            QAction *button = bar->button(index);
            QVERIFY(button);
            if (!want.caption) {
                QVERIFY(button->isSeparator());
                continue;
            }
            QCOMPARE(button->text(), QString::fromLatin1(want.caption));
            QCOMPARE(ButtonBar::key(button), QString::fromLatin1(want.key));
            // Looking a button up by key must give the same action as looking it up by position.
            QCOMPARE(bar->button(QString::fromLatin1(want.key)), button);
            QCOMPARE(button->isVisible(), want.shown);
            QCOMPARE(button->isEnabled(), want.enabled);
        }
        QCOMPARE(bar->button(5)->toolTip(),
                 QStringLiteral("Enter Text & search for rows containing it"));

        // The analysis toolbar after its window load.
        ButtonBar *tools = main.analysisWindow()->tbrAccountCodes();
        QVERIFY(!tools->button(QStringLiteral("Save"))->isVisible());
        QVERIFY(!tools->button(QStringLiteral("l4"))->isVisible());
        QVERIFY(!tools->button(QStringLiteral("List"))->isVisible());
        QVERIFY(tools->button(QStringLiteral("Find"))->isVisible());
        // Shown but disabled here, whereas Find on the main toolbar is enabled at the same moment.
        QVERIFY(!tools->button(QStringLiteral("Find"))->isEnabled());
        QVERIFY(tools->button(QStringLiteral("Print"))->isEnabled());
        for (const char *key : {"L1", "l2", "l3", "l12", "Back", "Export", "Quit"})
            QVERIFY2(tools->button(QLatin1String(key))->isEnabled(), key);

        QVERIFY(main.menuItem(QStringLiteral("AWprint"))->isEnabled());
        QVERIFY(!main.menuItem(QStringLiteral("findagain"))->isEnabled());
        QVERIFY(!main.menuItem(QStringLiteral("AWback"))->isVisible());
        QVERIFY(!main.menuItem(QStringLiteral("reduceFont"))->isVisible());
        QVERIFY(!main.menuItem(QStringLiteral("sepbooks"))->isVisible());
        // A menu's entry in the menu bar is its menuAction(); QMenu::isVisible() would only tell
        // whether the menu is popped up.
        QVERIFY(!main.popmenu()->menuAction()->isVisible());
        QVERIFY(!main.menu(QStringLiteral("devtools"))->menuAction()->isVisible());
        QCOMPARE(main.menuItem(QStringLiteral("reduceFont"))->shortcut(),
                 QKeySequence(Qt::Key_F11));
        QCOMPARE(main.menuItem(QStringLiteral("Exit"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+Q")));
    }

    void ledgerOnly_disablesTheLevelButtons()
    {
        // "3.0" makes the state ledger-only by its value. With level "7" the same four buttons are
        // enabled, as captionToolbarAndMenusAfterStart checks.
        MDImain &main = start({fixture(QStringLiteral("input.csv")), QStringLiteral("3.0")});
        QTRY_COMPARE(main.commandLineHandled(), 1);
        ButtonBar *tools = main.analysisWindow()->tbrAccountCodes();
        for (const char *key : {"L1", "l2", "l3", "l12"})
            QVERIFY2(!tools->button(QLatin1String(key))->isEnabled(), key);
    }

    // The main window, its child windows and the dialogs opened over them show the
    // program's icon, drawn from the same SVG file that is installed for the desktop.
    void everyWindow_showsTheProgramsIcon()
    {
        MDImain &main = start({fixture(QStringLiteral("input.csv")), QStringLiteral("7")});
        QTRY_COMPARE(main.commandLineHandled(), 1);
        const QSize size(32, 32);
        const QImage installed =
            QIcon(QStringLiteral(TABULO_SOURCE_DIR "/data/tabulo.svg")).pixmap(size).toImage();
        // Must come before the comparisons, since a null image would be no reference to compare
        // the windows with.
        QVERIFY2(!installed.isNull(), "the SVG icon cannot be drawn: Qt's SVG plugin missing?");

        find::frmFindDialog dialog(&main);
        const QList<QWidget *> windows{&main, main.analysisWindow()->parentWidget(), &dialog};
        for (QWidget *window : windows) {
            const QIcon icon = window->windowIcon();
            QVERIFY2(!icon.isNull(), qPrintable(window->metaObject()->className()));
            // QImage treats images of different formats as unequal, so the window's image is first
            // converted to the format of the reference.
            QCOMPARE(icon.pixmap(size).toImage().convertToFormat(installed.format()), installed);
        }
    }

    void developerEnvironment_showsDevelopmentTools()
    {
        // Set before start(), because the mode is expected in the state as soon as start()
        // returns. QtTest runs slots in the order of declaration, so in a full run this last one
        // cannot affect those above.
        qputenv("TABULO_DEVELOPER", "1");
        MDImain &main = start({fixture(QStringLiteral("input.csv")), QStringLiteral("7")});
        QVERIFY(main.state().developerMode);
        QVERIFY(main.menu(QStringLiteral("devtools"))->menuAction()->isVisible());
        QVERIFY(!main.menuItem(QStringLiteral("toggle_in_dev"))->isChecked());
    }
};

// Creates the QApplication that the windows need. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
