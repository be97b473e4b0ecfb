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

// While the work runs, every box goes through this seam first: a progress window that
// the turns opened goes away before the box shows, so that it never stands over it.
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
        m_state.closeOwnProgress();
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
    m_ownOpening = -1;
    m_turnsInstalled = std::make_unique<CheckpointTurns>([this] { turn(); }, m_interval);
    m_boxes = std::make_unique<BoxesHideProgress>(*this);
}

void WorkState::end()
{
    if (--m_depth > 0)
        return;
    m_boxes.reset();
    m_turnsInstalled.reset();
    closeOwnProgress();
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
    if (!m_progress.isOpen()) {
        // The progress window of work that lasts longer than a moment: from its start or
        // from when the window was last seen open (the ledger load closes its own before
        // the totals and the layout are done).
        m_ownOpening = -1;
        if (m_withoutProgress.elapsed() < kProgressDelay.count() ||
            QApplication::activeModalWidget())
            return;
        m_progress.open(kOwnMaximum);
        m_ownOpening = m_progress.openings();
    } else {
        m_withoutProgress.restart();
    }
    const double done = workDone();
    if (done >= 0)
        m_progress.setValue(int(std::lround(done * m_progress.maximum())));
}

bool WorkState::ownsProgress() const
{
    return m_progress.isOpen() && m_progress.openings() == m_ownOpening;
}

void WorkState::closeOwnProgress()
{
    if (ownsProgress())
        m_progress.close();
    m_ownOpening = -1;
}

bool WorkState::refuseDuringTurn()
{
    if (!m_turning)
        return false;
    if (!m_progress.isOpen()) {
        m_progress.open(kOwnMaximum);
        m_ownOpening = m_progress.openings();
    }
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
