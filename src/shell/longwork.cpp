#include "shell/longwork.h"

#include "shell/frmprogress.h"
#include "text/checkpoint.h"

#include <QApplication>
#include <QTimer>

#include <cmath>

namespace tabulo {
namespace {

// The range of the progress window when the turns open it: fine enough for any bar.
constexpr int kOwnMaximum = 1000;

QString refusedText(const QString &doing)
{
    return QStringLiteral("Not now: still %1").arg(doing);
}

} // namespace

// While the work runs, every box goes through this seam first: the progress window goes
// away before the box shows, so that it never stands over it (a bar still open shows
// again at the next turn).
class WorkState::BoxesHideProgress final : public MessageSeam
{
public:
    explicit BoxesHideProgress(WorkState &state) : m_state(state), m_previous(messageSeam())
    {
        setMessageSeam(this);
    }
    ~BoxesHideProgress() override
    {
        if (messageSeam() == this)
            setMessageSeam(m_previous);
    }
    BoxesHideProgress(const BoxesHideProgress &) = delete;
    BoxesHideProgress &operator=(const BoxesHideProgress &) = delete;

    MsgResult show(const MessageBoxRequest &request) override
    {
        m_state.closeProgress();
        setMessageSeam(m_previous);
        const MsgResult result = showMessage(request);
        setMessageSeam(this);
        return result;
    }

private:
    WorkState &m_state;
    MessageSeam *m_previous;
};

WorkState::WorkState(frmProgress &progress) : m_progress(progress) {}

WorkState::~WorkState() = default;

void WorkState::begin(const QString &doing)
{
    if (m_depth++ > 0)
        return;
    m_doing = doing;
    m_withoutProgress.start();
    m_barShown = false;
    m_turnsInstalled = std::make_unique<text::CheckpointTurns>([this] { turn(); }, m_interval,
                                                               [this] { showProgress(); });
    m_boxes = std::make_unique<BoxesHideProgress>(*this);
}

void WorkState::end()
{
    if (--m_depth > 0)
        return;
    m_boxes.reset();
    m_turnsInstalled.reset();
    closeProgress();
    m_progress.showNotice(QString());
    m_doing.clear();
    // What waited for the work runs from the event loop, after the command has returned.
    for (std::function<void()> &then : std::exchange(m_afterwards, {}))
        QTimer::singleShot(0, qApp, std::move(then));
}

void WorkState::turn()
{
    struct Turning
    {
        bool &flag;
        explicit Turning(bool &f) : flag(f) { flag = true; }
        ~Turning() { flag = false; }
    } turning(m_turning);
    ++m_turns;
    showProgress();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WorkState::showProgress()
{
    if (const std::optional<text::ShownBar> bar = text::shownBar()) {
        // A bar that the work shows: the window opens with the bar's steps (in place of
        // one of the turns' own, or of the bar that a bar inside stands for) and shows
        // how many are done.
        if (!m_barShown || !m_progress.isOpen() || m_progress.maximum() != bar->maximum) {
            m_progress.open(bar->maximum);
            m_barShown = true;
        }
        m_progress.setValue(bar->value);
        m_withoutProgress.restart();
        return;
    }
    if (m_barShown) {
        // The work's bar has closed, and its window with it; work that goes on long
        // enough after it opens the window of the turns.
        m_barShown = false;
        closeProgress();
        m_withoutProgress.restart();
        return;
    }
    if (!m_progress.isOpen()) {
        // The progress window of work that lasts longer than a moment, from its start
        // or from when the window was last seen open.
        if (m_withoutProgress.elapsed() < kProgressDelay.count() ||
            QApplication::activeModalWidget())
            return;
        m_progress.open(kOwnMaximum);
    } else {
        m_withoutProgress.restart();
    }
    const double done = text::workDone();
    if (done >= 0)
        m_progress.setValue(int(std::lround(done * m_progress.maximum())));
}

void WorkState::closeProgress()
{
    if (m_progress.isOpen())
        m_progress.close();
}

bool WorkState::refuseDuringTurn()
{
    if (!m_turning)
        return false;
    if (!m_progress.isOpen())
        m_progress.open(kOwnMaximum);
    m_progress.showNotice(refusedText(m_doing));
    return true;
}

void WorkState::whenDone(std::function<void()> then)
{
    if (!busy()) {
        then();
        return;
    }
    m_afterwards.push_back(std::move(then));
}

LongWork::LongWork(WorkState &state, const QString &doing) : m_state(state)
{
    if (state.refuseDuringTurn()) {
        m_refused = true;
        return;
    }
    state.begin(doing);
}

LongWork::~LongWork()
{
    if (!m_refused)
        m_state.end();
}

} // namespace tabulo
