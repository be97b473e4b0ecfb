"""Tabulo read through AT-SPI, as the Orca screen reader reads it.

Run by run_screenreader.sh inside a session bus of its own, on a virtual display.
Starts the accessibility bus, then Tabulo on a copy of the example report, and checks:
the Level 1 grid is a table of the report's shown rows and columns, a cell's text and
its headings, the cell that has the focus after an arrow key, the cell that Ctrl+Space
selects on Level 2, and the source strip's verdict after a drill. Every check failing, and anything missing on the way (the bus,
the registry, Tabulo's application in it), fails the test.

usage: screenreader.py BUS_LAUNCHER TABULO EXAMPLES_FOLDER SCRATCH_FOLDER
"""

import csv
import os
import shutil
import subprocess
import sys
import time

FAILURES = []


def fail(message):
    print("FAIL: " + message, flush=True)
    FAILURES.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def wait_for(predicate, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = predicate()
        except Exception:  # the tree changes under the reader while Tabulo works
            value = None
        if value:
            return value
        time.sleep(0.1)
    return None


def descendants(acc, depth=0):
    """Every accessible object below acc, tables not entered (their cells are many)."""
    if acc is None or depth > 40:
        return
    yield acc
    try:
        if acc.getRoleName() == "table":
            return
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from descendants(child, depth + 1)


def find(app, role, name=None):
    for acc in descendants(app):
        try:
            if acc.getRoleName() == role and (name is None or acc.name == name):
                return acc
        except Exception:
            continue
    return None


def report_rows(path):
    """The example report's lines, as its reader splits them."""
    with open(path, newline="", encoding="cp1252") as handle:
        return list(csv.reader(handle))


def main():
    launcher, tabulo, examples, scratch = sys.argv[1:5]
    folder = os.path.join(scratch, "example")
    shutil.copytree(examples, folder)
    report = os.path.join(folder, "report.csv")

    bus = subprocess.Popen([launcher, "--launch-immediately"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        import pyatspi
    except ImportError as error:
        fail("pyatspi cannot be imported: %s" % error)
        return
    desktop = wait_for(lambda: pyatspi.Registry.getDesktop(0), 10)
    if not check(desktop is not None, "the AT-SPI registry does not answer"):
        bus.kill()
        return

    env = dict(os.environ)
    env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                "USERPROFILE": scratch, "QT_ACCESSIBILITY": "1"})
    env.pop("TABULO_DEVELOPER", None)
    program = subprocess.Popen([tabulo, report, "1"], env=env, cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        run_checks(pyatspi, desktop, program, report)
    finally:
        program.kill()
        program.wait()
        bus.kill()
        bus.wait()


def tabulo_app(desktop, program):
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == program.pid:
                return app
        except Exception:
            continue
    return None


def focus_window(window_pid):
    """The virtual display has no window manager: the keyboard focus is given by hand."""
    subprocess.run(["xdotool", "search", "--sync", "--pid", str(window_pid), "--onlyvisible",
                    "--name", "Report Viewer", "windowfocus", "--sync"], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)


def key(window_pid, *names):
    focus_window(window_pid)
    subprocess.run(["xdotool", "key", "--delay", "80"] + list(names), check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)


def run_checks(pyatspi, desktop, program, report):
    app = wait_for(lambda: tabulo_app(desktop, program))
    if not check(app is not None, "Tabulo's application never appeared on the accessibility bus"):
        return
    level1 = wait_for(lambda: find(app, "table", "Level 1"))
    if not check(level1 is not None, "no table named 'Level 1' in Tabulo's tree"):
        return
    table = level1.queryTable()

    # The report's lines of Level 1, and its columns from the account column on (the
    # level grid's column 3 is report column 8).
    lines = report_rows(report)
    headings = lines[2]
    level_lines = [line for line in lines[3:] if len(line) > 1 and line[1] == "1"]
    # Of a run of lines without a row type only the last is shown.
    level_lines = [line for i, line in enumerate(level_lines)
                   if line[2] or i + 1 == len(level_lines) or level_lines[i + 1][2]]
    shown_columns = headings[8:]
    check(table.nRows == len(level_lines),
          "Level 1 has %d rows for the report's %d" % (table.nRows, len(level_lines)))
    check(table.nColumns == len(shown_columns),
          "Level 1 has %d columns for the report's %d" % (table.nColumns, len(shown_columns)))
    for column, heading in enumerate(shown_columns):
        header = table.getColumnHeader(column)
        check(header is not None and header.name == heading.strip(),
              "column %d's heading is %r, not %r"
              % (column, header.name if header else None, heading))

    # The Sales group's February figure, with its headings.
    sales = next(i for i, line in enumerate(level_lines) if line[9] == "Sales")
    february = shown_columns.index("Feb 2026")
    cell = table.getAccessibleAt(sales, february)
    check(cell is not None and cell.name == "3,794.00",
          "the Sales figure of February reads %r" % (cell.name if cell else None))
    row_header = table.getRowHeader(sales)
    check(row_header is not None and row_header.name == "Sales",
          "the Sales row's heading reads %r" % (row_header.name if row_header else None))
    check(cell is not None and cell.description == "Double-click to open this group",
          "the Sales figure's description reads %r" % (cell.description if cell else None))
    check(level1.queryTable().caption is not None and
          "Profit and loss account" in level1.queryTable().caption.name,
          "the table's caption does not name the report")

    # An arrow key: the cell below the cursor cell has the focus, as the focus event said.
    def heard(event_name, role, set_only):
        """The names of the objects of a role that the events name, as they come in."""
        names = []

        def listener(event):
            try:
                if (not set_only or event.detail1 == 1) and event.source.getRoleName() == role:
                    names.append(event.source.name)
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(listener, event_name)
        return names

    focused = heard("object:state-changed:focused", "table cell", True)
    renamed = heard("object:property-change:accessible-name", "status bar", False)
    selected = heard("object:state-changed:selected", "table cell", True)

    def focused_cell():
        for r in range(table.nRows):
            for c in range(table.nColumns):
                acc = table.getAccessibleAt(r, c)
                if acc is not None and acc.getState().contains(pyatspi.STATE_FOCUSED):
                    return (r, c, acc.name)
        return None

    def pump(seconds):
        """Lets the listeners hear the events that have come in."""
        from gi.repository import GLib
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while GLib.MainContext.default().iteration(False):
                pass
            time.sleep(0.02)

    focus_window(program.pid)
    before = wait_for(focused_cell, 10)
    if check(before is not None, "no cell of Level 1 has the focus at start-up"):
        key(program.pid, "Down")
        after = wait_for(lambda: (lambda now: now if now and now[0] == before[0] + 1 else None)
                         (focused_cell()), 10)
        check(after is not None and after[1] == before[1],
              "after Down the focused cell is %r, not the one below %r" % (after, before))
        pump(1.0)
        expected = table.getAccessibleAt(before[0] + 1, before[1]).name
        check(expected in focused, "no focus event named the new cell %r (heard %r)"
              % (expected, focused))

    # A drill with Enter on Level 1, then on Level 2: the ledger's strip says the verdict.
    key(program.pid, "Up", "Return")
    level2 = wait_for(lambda: find(app, "table", "Level 2"))
    if check(level2 is not None, "Level 2 did not come up after Enter"):
        # Ctrl+Space picks the cursor cell: the table reports it selected.
        key(program.pid, "ctrl+space")
        picked = wait_for(lambda: (lambda t: any(
            t.isSelected(r, c) for r in range(t.nRows) for c in range(t.nColumns)))(
                level2.queryTable()), 10)
        check(picked, "no cell of Level 2 is reported selected after Ctrl+Space")
        pump(1.0)
        check(len(selected) > 0, "no event told that Ctrl+Space selected a cell")
    key(program.pid, "Return")

    def ledger_verdict():
        for acc in descendants(app):
            try:
                if acc.getRoleName() == "status bar" and acc.description and \
                        ("ties out" in acc.name or "differs" in acc.name):
                    return acc
            except Exception:
                continue
        return None

    verdict = wait_for(ledger_verdict, 20)
    if check(verdict is not None, "no status bar with the ledger's verdict after the drill"):
        check(verdict.name.startswith("\u2713 ties out"),
              "the ledger's verdict reads %r" % verdict.name)
        pump(1.0)
        check(verdict.name in renamed,
              "no name change of the status bar announced %r (heard %r)" % (verdict.name, renamed))
        trail = verdict.getChildAtIndex(0) if verdict.childCount else None
        check(trail is not None and trail.name == verdict.description and
              "4000" in trail.name, "the strip's trail reads %r" % (trail.name if trail else None))
    ledger = find(app, "table", "Ledger")
    check(ledger is not None and ledger.queryTable().nRows > 0,
          "the ledger is no table of lines after the drill")


if __name__ == "__main__":
    main()
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        sys.exit(1)
    print("PASS: Tabulo read through AT-SPI")
