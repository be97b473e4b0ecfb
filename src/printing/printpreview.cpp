/*
 * Asks whether to preview, then shows a print definition's document in a window or sends it
 * straight to a printer. printGrid fills the caller's definition from a grid, adds the end notes
 * and passes it to openPrintPreview, where Yes creates the window and No runs the printer dialog.
 * Both ways lay the document out with buildDocument and print it through printChosen. In the
 * window, the page view and printMethod work with the same document and printer, so a choice made
 * in the print dialog carries over to the preview.
 */
#include "printing/printpreview.h"

#include "core/messages.h"
#include "printing/printdriver.h"
#include "text/checkpoint.h"
#include "widgets/dialogseam.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tabulo::printing {

namespace {

const QString kPreviewQuestion = QStringLiteral("Do you want to preview first?");
const QString kPrintFailed = QStringLiteral("The document could not be sent to the printer.");

// Prints onto a printer the user has just chosen in the print dialog.
void printChosen(const PrintDocument &document, QPrinter &printer)
{
    // Applied after the dialog, because the user may have switched to another printer there.
    document.setUpPrinter(printer);
    if (!document.print(printer, true))
        showMessage(kPrintFailed, kDefaultTitle, MsgIcon::Warning);
}

} // namespace

PrintDocument buildDocument(const PrintDefinition &definition)
{
    // With every row hidden the last visible row is 0, which makes dataRowCount negative; the
    // floor of 1 keeps the bar's range usable. 55 data rows give a maximum of 56.
    const int maximum = std::max(1, definition.dataRowCount + 1);
    text::ProgressBar bar(maximum);
    PrintDocument document(definition);
    // Starts at 1 because buildPrintDefinition fills tables[1] and leaves tables[0] empty.
    for (std::size_t t = 1; t < definition.tables.size(); ++t) {
        const int rows = std::max(0, definition.tables[t].body.lastRow());
        // Added up in 64 bits so that the sum cannot overflow, then capped: 40 on the bar plus 30
        // rows with a maximum of 56 gives 56.
        bar.setValue(int(std::min<qint64>(maximum, qint64(bar.value()) + rows)));
    }
    return document;
}

// The document is built in the initialiser list, so the progress bar has come and gone before a
// child widget exists. The printer is then set up from it before PageView receives both.
frmPrintPreview::frmPrintPreview(const PrintDefinition &definition, bool developerMode,
                                 QWidget *parent)
    : QWidget(parent), m_document(buildDocument(definition))
{
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    m_document.setUpPrinter(m_printer);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("vsIndexTabPrintPreview"));
    auto *page = new QWidget(m_tabs);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    m_zoomBar = new QToolBar(page);
    m_zoomBar->setObjectName(QStringLiteral("tbPreview"));
    m_vp = new PageView(m_document, m_printer, page);
    m_vp->setObjectName(QStringLiteral("vp"));
    // The context menu is made of the view's own actions, which addViewAction supplies.
    m_vp->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The fitting commands set the view mode first, so they give the same result when chosen from
    // the thumbnails.
    addViewAction(QStringLiteral("Whole &Page"), [this] {
        m_vp->setViewMode(PageView::SinglePageView);
        m_vp->fitInView();
    });
    addViewAction(QStringLiteral("Page &Width"), [this] {
        m_vp->setViewMode(PageView::SinglePageView);
        m_vp->fitToWidth();
    });
    addViewAction(QStringLiteral("&Two Pages"), [this] {
        m_vp->setViewMode(PageView::FacingPagesView);
        m_vp->fitInView();
    });
    addViewAction(QStringLiteral("Thumb&nail"),
                  [this] { m_vp->setViewMode(PageView::AllPagesView); });
    m_zoomBar->addSeparator();
    addViewAction(QStringLiteral("P&revious Page"),
                  [this] { m_vp->setCurrentPage(std::max(1, m_vp->currentPage() - 1)); });
    // Pages count from 1 and the step stops at the ends: on page 12 of 12, min(12, 13) stays at
    // 12.
    addViewAction(QStringLiteral("N&ext Page"), [this] {
        m_vp->setCurrentPage(std::min(m_vp->pageCount(), m_vp->currentPage() + 1));
    });
    addViewAction(QStringLiteral("Zoom &In"), [this] { m_vp->zoomIn(); });
    addViewAction(QStringLiteral("Zoom &Out"), [this] { m_vp->zoomOut(); });

    pageLayout->addWidget(m_zoomBar);
    pageLayout->addWidget(m_vp, 1);
    m_tabs->addTab(page, QStringLiteral("Preview"));
    m_tabs->tabBar()->setVisible(developerMode);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    setFocusProxy(m_vp);

    // Esc closes the preview, wherever the focus is inside it.
    auto *closeAction = new QAction(this);
    closeAction->setObjectName(QStringLiteral("closePreview"));
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    closeAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(closeAction, &QAction::triggered, this, &frmPrintPreview::closeWindow);
    // The shortcut needs the action added to the widget; having the widget as its parent is not
    // enough.
    addAction(closeAction);

    m_vp->fitToWidth();
}

frmPrintPreview::~frmPrintPreview() = default;

// One action serves both the toolbar and the context menu. The window owns it, and the connection
// ends with the window.
void frmPrintPreview::addViewAction(const QString &text, const std::function<void()> &apply)
{
    auto *action = new QAction(text, this);
    connect(action, &QAction::triggered, this, apply);
    m_zoomBar->addAction(action);
    m_vp->addAction(action);
}

void frmPrintPreview::printMethod()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Keeps the range the user can enter within the pages that exist.
    dialog.setMinMax(1, m_vp->pageCount());
    if (execDialog(dialog) != QDialog::Accepted)
        return;
    printChosen(m_document, m_printer);
    // The preview keeps showing every page, whatever range was printed, on the paper
    // the dialog chose.
    m_printer.setPrintRange(QPrinter::AllPages);
    m_vp->updatePreview();
}

void frmPrintPreview::closeWindow()
{
    // In the main window's workspace the preview is the content of a child window,
    // which closes as its close box would close it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void frmPrintPreview::closeEvent(QCloseEvent *event)
{
    // Handles pending events such as repaints before the window goes. Keys and clicks wait in the
    // queue, so the user cannot start another command from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    event->accept();
}

frmPrintPreview *openPrintPreview(const PrintDefinition &definition, bool developerMode,
                                  QWidget *parent)
{
    MessageBoxRequest question;
    question.text = kPreviewQuestion;
    question.title = QString();
    question.buttons = MsgButtons::YesNo;
    question.defaultButton = MsgResult::No;
    if (showMessage(question) == MsgResult::Yes)
        return new frmPrintPreview(definition, developerMode, parent);

    // Straight to the printer. A cancelled printer dialog prints nothing.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    // Set before the dialog so that it opens with the right orientation. buildPrintDefinition
    // gives 0 up to a total width of 9750 and 1 from 9751.
    printer.setPageOrientation(definition.orientation == 1 ? QPageLayout::Landscape
                                                           : QPageLayout::Portrait);
    printer.setDocName(printableDocumentName(definition.pageHeader));
    // No page limits are set here, unlike in printMethod: the document is not laid out yet, so its
    // page count is unknown.
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (execDialog(dialog) != QDialog::Accepted)
        return nullptr;
    // Built only after the dialog is accepted, so cancelling costs no layout.
    const PrintDocument document = buildDocument(definition);
    printChosen(document, printer);
    return nullptr;
}

frmPrintPreview *printGrid(const GridModel &grid, const QString &printBraces,
                           const QList<QStringList> &endNotes, const QList<int> &endNoteHeadings,
                           PrintDefinition &programDefinition, bool developerMode, QWidget *parent)
{
    // The definition takes a small share of a long print's time, the pages the rest.
    {
        // The inner block destroys this part before the next one is created, so the two shares
        // follow each other and do not nest.
        const text::WorkPart part(0.0, 0.03);
        programDefinition = buildPrintDefinition(grid, printBraces);
    }
    // The end notes must follow the assignment above, which replaces the whole definition
    // including these fields.
    programDefinition.endNotes = endNotes;
    programDefinition.endNoteHeadings = endNoteHeadings;
    const text::WorkPart part(0.03, 1.0);
    return openPrintPreview(programDefinition, developerMode, parent);
}

} // namespace tabulo::printing
