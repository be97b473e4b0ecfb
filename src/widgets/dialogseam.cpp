/*
 * Sends modal dialogs to the installed seam, or to their own exec() when none is set.
 */
#include "widgets/dialogseam.h"

#include <QDialog>

namespace tabulo {
namespace {
DialogSeam *g_dialogSeam = nullptr;
} // namespace

void setDialogSeam(DialogSeam *seam)
{
    g_dialogSeam = seam;
}

int execDialog(QDialog &dialog)
{
    if (g_dialogSeam)
        return g_dialogSeam->exec(dialog);
    return dialog.exec();
}

} // namespace tabulo
