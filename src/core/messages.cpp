/*
 * The text overload fills a request and passes it to the request overload, which asks the one
 * installed seam, held as a plain pointer that must stay valid while installed.
 */
#include "core/messages.h"

#include <QLoggingCategory>

namespace tabulo {
namespace {

Q_LOGGING_CATEGORY(lcSeams, "tabulo.seams")

MessageSeam *g_messageSeam = nullptr;

} // namespace

void setMessageSeam(MessageSeam *seam)
{
    g_messageSeam = seam;
}

MessageSeam *messageSeam()
{
    return g_messageSeam;
}

MsgResult showMessage(const MessageBoxRequest &request)
{
    if (g_messageSeam)
        return g_messageSeam->show(request);
    qCWarning(lcSeams) << "message box without a seam:" << request.title << request.text;
    return request.defaultButton;
}

void showMessage(const QString &text, const QString &title, MsgIcon icon)
{
    MessageBoxRequest request;
    request.text = text;
    request.title = title;
    request.icon = icon;
    // The answer can be dropped, because buttons keeps its default, a lone OK.
    showMessage(request);
}

} // namespace tabulo
