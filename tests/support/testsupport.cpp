#include "testsupport.h"

#include "text/checkpoint.h"

namespace tabulo::test {

// Inside quotes a separator is plain text and a doubled quote stands for one, so a,"b ""c""" gives
// a and b "c". An empty line gives one empty field.
QStringList splitCsvLine(const QString &line, QChar separator)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() &&
                line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

RecordingMessages::RecordingMessages()
{
    setMessageSeam(this);
}

RecordingMessages::~RecordingMessages()
{
    setMessageSeam(nullptr);
}

// onShow runs before the answers are looked at, so it can still queue the reply to this very box.
// With none queued, the box's default button is the reply.
MsgResult RecordingMessages::show(const MessageBoxRequest &request)
{
    boxes.append(request);
    if (onShow)
        onShow(request);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return request.defaultButton;
}

QStringList RecordingMessages::texts() const
{
    QStringList result;
    for (const auto &box : boxes)
        result.append(box.text);
    return result;
}

EndRecorder::EndRecorder()
{
    setEndProgramHandler([this](int code) {
        ++calls;
        lastCode = code;
    });
}

EndRecorder::~EndRecorder()
{
    setEndProgramHandler({});
}

DialogResponder::DialogResponder(std::function<int(QDialog &)> answer) : m_answer(std::move(answer))
{
    setDialogSeam(this);
}

DialogResponder::~DialogResponder()
{
    setDialogSeam(nullptr);
}

int DialogResponder::exec(QDialog &dialog)
{
    ++shown;
    return m_answer(dialog);
}

RecordingBars::RecordingBars()
{
    clear();
}

RecordingBars::~RecordingBars() = default;

void RecordingBars::record()
{
    const std::optional<text::ShownBar> bar = text::shownBar();
    if (!bar) {
        if (isOpen)
            ++closed;
        isOpen = false;
        return;
    }
    // A new maximum while a bar is open counts as another opening, without a closing. The first
    // value is not an update: values 0, 0, 5 give one.
    if (!isOpen || bar->maximum != maximum) {
        ++opened;
        isOpen = true;
        maximum = bar->maximum;
        current = bar->value;
        return;
    }
    if (bar->value != current)
        ++updates;
    current = bar->value;
}

void RecordingBars::clear()
{
    // Fresh turns: the work recorded next starts from nothing done.
    m_turns.reset();
    // The old turns are already gone here; assignment alone would build the new ones first.
    m_turns = std::make_unique<text::CheckpointTurns>(
        std::function<void()>(), std::chrono::steady_clock::duration::zero(), [this] { record(); });
    opened = 0;
    closed = 0;
    isOpen = false;
    maximum = -1;
    current = -1;
    updates = 0;
}

} // namespace tabulo::test
