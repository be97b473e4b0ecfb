#include "testsupport.h"

namespace tabulo::test {

RecordingMessages::RecordingMessages()
{
    setMessageSeam(this);
}

RecordingMessages::~RecordingMessages()
{
    setMessageSeam(nullptr);
}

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

} // namespace tabulo::test
