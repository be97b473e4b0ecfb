#pragma once

#include <QString>

// Message boxes, the one way every subsystem speaks to the user. They go through a
// seam so that tests can record each box and answer it.
namespace tabulo {

// The product word, used as the title of every box that names no title of its own.
inline const QString kDefaultTitle = QStringLiteral("Tabulo");

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest
{
    QString text;
    QString title = kDefaultTitle;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
    bool foreground = false;
};

// Shows message boxes. The application installs one that shows real boxes; a test
// installs a responder that records each box and answers it.
class MessageSeam
{
public:
    virtual ~MessageSeam() = default;
    virtual MsgResult show(const MessageBoxRequest &request) = 0;
};

// Installs the seam used by showMessage (nullptr restores the default, which logs the
// box and answers its default button). The caller keeps ownership.
void setMessageSeam(MessageSeam *seam);
MessageSeam *messageSeam();

MsgResult showMessage(const MessageBoxRequest &request);
// Shorthand for a box with an OK button.
void showMessage(const QString &text, const QString &title = kDefaultTitle,
                 MsgIcon icon = MsgIcon::None);

} // namespace tabulo
