#include "find/finddialog.h"

#include "grid/gridmodel.h"
#include "widgets/captionfit.h"
#include "widgets/dialogseam.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tabulo::find {

frmFindDialog::frmFindDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(true);

    // The controls sit in one container that fills the dialog.
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("container"));

    Label1 = new QLabel(QStringLiteral("Find What"), container);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Level with the text typed into the box beside it.
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtFind = new QLineEdit(container);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    cmdOK = new QPushButton(QStringLiteral("Find"), container);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), container);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    const QSize size(px(6030), px(1125));
    setFixedSize(size);
    container->setGeometry(QRect(QPoint(0, 0), size));
    Label1->setGeometry(px(90), px(90), px(780), px(450));
    txtFind->setGeometry(px(930), px(90), px(4185), px(450));
    cmdOK->setGeometry(px(5175), px(90), px(765), px(450));
    cmdCancel->setGeometry(px(5175), px(600), px(765), px(435));
    // One line: where the desktop's font is too wide for the label, a smaller font.
    fitCaptionFont(Label1, Label1->text(), Label1->width());
    setTabOrder(txtFind, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    txtFind->setFocus();

    // Enter in the text box presses the default button, "Find".
    connect(cmdOK, &QPushButton::clicked, this, &frmFindDialog::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFindDialog::cmdCancel_Click);
}

int frmFindDialog::px(int twips) const
{
    return qRound(twips / twipsPerPixel(*this, Qt::Horizontal));
}

void frmFindDialog::cmdOK_Click()
{
    // The search runs with the dialog hidden: runFindDialog takes over from here.
    m_searchRequested = true;
    accept();
}

void frmFindDialog::cmdCancel_Click()
{
    m_searchRequested = false;
    reject();
}

int runFindDialog(GridModel &grid, FindState &state, QWidget *owner)
{
    frmFindDialog dialog(owner);
    dialog.fg = &grid;
    for (;;) {
        dialog.clearSearchRequest();
        execDialog(dialog);
        if (!dialog.searchRequested())
            break;
        dialog.found = findInGrid(dialog.txtFind->text(), grid, true, state);
        if (dialog.found != -1)
            break;
        // Nothing found, and the message has been shown: back to the text, kept as typed.
        dialog.txtFind->setFocus();
    }
    grid.ZOrder();
    grid.SetFocus();
    return dialog.found;
}

} // namespace tabulo::find
