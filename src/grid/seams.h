#pragma once

#include <QString>

#include <exception>
#include <functional>

// The few places where the program meets the user or the operating system in a way
// that tests must be able to answer: message boxes, the end of the program and the
// error type that the main toolbar's handler reports.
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

// Ends the program. The application's handler quits the event loop and leaves the
// process; a test installs a handler that only records the call. Code that calls
// endProgram must return normally afterwards, as it does when a test answers.
using EndProgramHandler = std::function<void(int exitCode)>;
void setEndProgramHandler(EndProgramHandler handler);
void endProgram(int exitCode = 0);

// A progress bar shown while a long operation runs (the progress window): the ledger
// load and the print preview's document build report through it.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void open(int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual int value() const = 0;
    virtual void close() = 0;
};

// An error with a number and a description; the main toolbar's handler shows it in
// a box titled "Unexpected Error " followed by the number.
class TabuloError : public std::exception
{
public:
    TabuloError(int number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8())
    {
    }
    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

// Error numbers used by the program.
namespace ErrorNumber {
constexpr int MissingMethod = 438; // a command reached a window that does not offer it
constexpr int NoGrid = 91;         // a command that needs a grid reached a page without one
} // namespace ErrorNumber

} // namespace tabulo
