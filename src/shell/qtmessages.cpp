/*
 * Turns a message request into a modal Qt box, and the button that closed it back into the
 * program's own result type. The helpers translate icon, default button and button set on the way
 * in, and the switch in show translates the answer on the way out. The caller is held until the
 * box closes.
 */
#include "qtmessages.h"

#include <QApplication>
#include <QMessageBox>

namespace tabulo {
namespace {

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton boxButton(MsgResult result)
{
    switch (result) {
    case MsgResult::Ok:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new enumerator has no case.
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons boxButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

MsgResult QtMessageSeam::show(const MessageBoxRequest &request)
{
    QMessageBox box(boxIcon(request.icon), request.title, request.text, boxButtons(request.buttons),
                    QApplication::activeWindow());
    // Qt ignores a default button that is not among the buttons of the box.
    box.setDefaultButton(boxButton(request.defaultButton));
    // The flag is set before show because changing window flags hides a visible widget. The exec
    // below then runs the box already on screen.
    if (request.foreground) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.show();
        box.raise();
        box.activateWindow();
    }
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Ok:
        return MsgResult::Ok;
    default:
        // Closed by its close box or Escape: the escape button's answer.
        if (request.buttons == MsgButtons::OkCancel)
            return MsgResult::Cancel;
        if (request.buttons == MsgButtons::YesNo)
            return MsgResult::No;
        return MsgResult::Ok;
    }
}

} // namespace tabulo
