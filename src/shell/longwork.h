#pragma once

#include "core/messages.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// What the program does while one of its long commands runs (a load, a sort or filter
// step, Back, a print, an export). The command still returns only when its work is done,
// but at the checkpoints of its work (text/checkpoint.h) the event loop turns with the
// user's input held back: the windows repaint, the progress window shows how far the
// work has come, and the keys and clicks of the user wait until the command has ended.
// The work state alone opens, fills and closes the progress window: with a bar of the
// work's own steps while a part of the work shows one (text/checkpoint.h, ProgressBar),
// otherwise, once the work has run for a moment, with a bar of the share of the work
// done.
// A command that reaches the program during a turn by another path (a timer, a call
// posted before) would change what the work is changing: it is refused, and the
// progress window says what is running. A window asked to close during a long command
// closes when the command has ended.
namespace tabulo {

namespace text {
class CheckpointTurns;
}
class frmProgress;

class WorkState final
{
public:
    // Turns come at most this often during long work.
    static constexpr std::chrono::milliseconds kTurnInterval{30};
    // Work that runs this long without the progress window on show opens it.
    static constexpr std::chrono::milliseconds kProgressDelay{150};

    explicit WorkState(frmProgress &progress);
    ~WorkState();
    WorkState(const WorkState &) = delete;
    WorkState &operator=(const WorkState &) = delete;

    // A long command runs.
    bool busy() const { return m_depth > 0; }
    // The event loop is turning inside a long command's work: whatever arrives now
    // arrived from outside the work.
    bool turning() const { return m_turning; }
    // What the running command does ("loading the ledger"); empty when none runs.
    const QString &doing() const { return m_doing; }

    // Refuses a command that arrived during a turn; true when it was refused (the
    // progress window then says what is running). Outside a turn it returns false.
    bool refuseDuringTurn();
    // Runs then once the long command has ended, at once when none runs.
    void whenDone(std::function<void()> then);

    // The interval between turns (a test makes every checkpoint a turn with zero).
    void setTurnInterval(std::chrono::steady_clock::duration interval) { m_interval = interval; }
    // Counts the turns taken, for tests and benchmarks.
    long long turnsTaken() const { return m_turns; }

private:
    friend class LongWork;
    void begin(const QString &doing);
    void end();
    void turn();
    void showProgress();
    void closeProgress();

    class BoxesHideProgress;

    frmProgress &m_progress;
    int m_depth = 0;
    bool m_turning = false;
    QString m_doing;
    std::chrono::steady_clock::duration m_interval = kTurnInterval;
    std::unique_ptr<text::CheckpointTurns> m_turnsInstalled;
    std::unique_ptr<BoxesHideProgress> m_boxes;
    QElapsedTimer m_withoutProgress; // since the work began or its progress window closed
    bool m_barShown = false;         // the window shows a bar that the work opened
    long long m_turns = 0;
    std::vector<std::function<void()>> m_afterwards;
};

// One long command, from its start to its end. Commands called from within the work of
// another join it; a command that arrives during a turn is refused and must return at
// once:
//     const LongWork work(state, QStringLiteral("sorting the ledger"));
//     if (!work)
//         return;
class LongWork final
{
public:
    LongWork(WorkState &state, const QString &doing);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    explicit operator bool() const { return !m_refused; }

private:
    WorkState &m_state;
    bool m_refused = false;
};

} // namespace tabulo
