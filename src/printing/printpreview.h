#pragma once

#include "printing/pageview.h"
#include "printing/printdocument.h"

#include <QPrinter>
#include <QWidget>

#include <functional>

class QTabWidget;
class QToolBar;

namespace tabulo {
class GridModel;
} // namespace tabulo

namespace tabulo::printing {

// The print preview window: the content of one child window of the main window,
// showing one document built once from a copy of the print definition that was
// current when it opened. Several may be open at once. The main window's Print
// command reaches printMethod while this window is the active child.
class frmPrintPreview final : public QWidget
{
    Q_OBJECT

public:
    // Builds the document from the definition (with the progress window's bar, see
    // buildDocument) and shows it at page width. Outside developer mode the tab strip
    // shows no tab headers.
    frmPrintPreview(const PrintDefinition &definition, bool developerMode,
                    QWidget *parent = nullptr);
    ~frmPrintPreview() override;
    frmPrintPreview(const frmPrintPreview &) = delete;
    frmPrintPreview &operator=(const frmPrintPreview &) = delete;

    const PrintDocument &document() const { return m_document; }
    QPrinter &printer() { return m_printer; }
    QTabWidget *vsIndexTabPrintPreview() const { return m_tabs; }
    PageView *vp() const { return m_vp; }
    QToolBar *zoomBar() const { return m_zoomBar; }

public Q_SLOTS:
    // Shows the print dialog; prints the document as built when the user confirms.
    void printMethod();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Closes the preview window (Esc).
    void closeWindow();
    void addViewAction(const QString &text, const std::function<void()> &apply);

    PrintDocument m_document;
    QPrinter m_printer{QPrinter::HighResolution};
    QTabWidget *m_tabs = nullptr;
    PageView *m_vp = nullptr;
    QToolBar *m_zoomBar = nullptr;
};

// What a print command does once the definition is made: asks "Do you want to
// preview first?"; on Yes builds and returns a preview window for the caller to show
// (maximised in the main window's workspace); on No shows the printer dialog and
// prints the document straight away when the user confirms it. Returns nullptr when
// no window remains (printed, or the printer dialog cancelled).
frmPrintPreview *openPrintPreview(const PrintDefinition &definition, bool developerMode,
                                  QWidget *parent = nullptr);

// The print driver of the analysis window: the definition of the grid, with the end
// notes to print under its table (endNoteHeadings: those printed bold, none: the first),
// replaces the program-wide one, then openPrintPreview.
frmPrintPreview *printGrid(const GridModel &grid, const QString &printBraces,
                           const QList<QStringList> &endNotes, const QList<int> &endNoteHeadings,
                           PrintDefinition &programDefinition, bool developerMode,
                           QWidget *parent = nullptr);

// Builds a document from a definition while the progress window shows a bar of its own
// (text/checkpoint.h): maximum dataRowCount + 1, advanced by the rows of each table.
PrintDocument buildDocument(const PrintDefinition &definition);

} // namespace tabulo::printing
