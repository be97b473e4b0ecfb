#pragma once

#include "core/messages.h"
#include "core/programend.h"
#include "widgets/dialogseam.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tabulo {
namespace text {
class CheckpointTurns;
}
} // namespace tabulo

// Helpers shared by the test programs: a message responder that records every box,
// a recorder for the end of the program, and a dialog responder.
namespace tabulo::test {

// The home and profile folder of this test program, in the build tree; emptied and
// named in HOME, USERPROFILE and the XDG folders before main (testhome.cpp).
extern const char testHomeFolder[];

// Splits one line of a comma-separated file (or of another separator); a field in double
// quotes may hold the separator, and a doubled quote inside it is one quote.
QStringList splitCsvLine(const QString &line, QChar separator = QLatin1Char(','));

// Installed for its lifetime; records each box and answers it with the next queued
// answer, or with the box's default button when none is queued.
class RecordingMessages final : public MessageSeam
{
public:
    RecordingMessages();
    ~RecordingMessages() override;
    MsgResult show(const MessageBoxRequest &request) override;

    QList<MessageBoxRequest> boxes;
    QList<MsgResult> answers;
    // Called for every box, after it is recorded (a test may look at the windows).
    std::function<void(const MessageBoxRequest &)> onShow;

    QStringList texts() const;
    void clear() { boxes.clear(); }
};

// Installed for its lifetime; records every call to endProgram.
class EndRecorder final
{
public:
    EndRecorder();
    ~EndRecorder();
    int calls = 0;
    int lastCode = -1;
};

// Installed for its lifetime; answers every modal dialog with the given function.
class DialogResponder final : public DialogSeam
{
public:
    explicit DialogResponder(std::function<int(QDialog &)> answer);
    ~DialogResponder() override;
    int exec(QDialog &dialog) override;
    int shown = 0;

private:
    std::function<int(QDialog &)> m_answer;
};

// Installed for its lifetime with checkpoint turns that turn nothing: records the bars of
// the progress window that the work on this thread opens (text/checkpoint.h), as the
// window would show them (a bar of other steps is a new opening). A test
// that installs turns of its own hands them record() as what is told of the bars.
class RecordingBars final
{
public:
    RecordingBars();
    ~RecordingBars();
    RecordingBars(const RecordingBars &) = delete;
    RecordingBars &operator=(const RecordingBars &) = delete;
    void record();
    // Forgets what was recorded, and the progress of the work before.
    void clear();

    int opened = 0;
    int closed = 0;
    bool isOpen = false;
    int maximum = -1;
    int current = -1;
    int updates = 0; // changes of the value of an open bar

private:
    std::unique_ptr<text::CheckpointTurns> m_turns;
};

} // namespace tabulo::test
