#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

// Long work on the user-interface thread (a load, a sort, a print) stops at checkpoints
// between its small steps. A checkpoint costs a read of the steady clock; once the
// interval has passed since the last turn, it calls the turn that the program installed
// for the work (the shell turns the event loop there, with the user's input held back,
// so that the windows repaint and the progress window advances). Where nothing is
// installed (worker threads, tests of the logic alone, a turn in progress) a checkpoint
// does nothing. The state is the calling thread's own.
//
// The progress window is one of the things that show how far the work has come: a part
// of the work that the window shows with a bar of its own steps (the lines a ledger load
// keeps, the data rows of a print) says so with a ProgressBar, and reports its progress
// like any other part, at its checkpoints. Whoever installed the turns is told when such
// a bar opens, says a step or closes, and reads it with shownBar(); nothing else opens,
// fills or closes the window.
namespace tabulo::text {

namespace detail {

struct CheckpointState
{
    std::function<void()> turn; // empty: no long work with turns on this thread
    std::chrono::steady_clock::duration interval{};
    std::chrono::steady_clock::time_point due{};
    bool turning = false;
    // The share of the whole work that the running part covers, and how far the whole
    // work has come (negative: not known).
    double from = 0.0;
    double to = 1.0;
    double done = -1.0;
    // Told when a bar of the progress window opens, says a step or closes.
    std::function<void()> barChanged;
    // The open bar: its steps (negative: none open) and the share of the whole work
    // over which they fill.
    int barMaximum = -1;
    double barFrom = 0.0;
    double barTo = 1.0;
};

inline thread_local CheckpointState t_checkpoints;

// Whether anyone follows the work on this thread: only then is its progress kept.
inline bool followed(const CheckpointState &state)
{
    return state.turn || state.barChanged;
}

// The steps of the open bar that the work has come to.
inline int barValue(const CheckpointState &state)
{
    const double span = state.barTo - state.barFrom;
    const double share =
        span > 0 ? (state.done - state.barFrom) / span : (state.done >= state.barTo ? 1.0 : 0.0);
    return int(std::lround(std::clamp(share, 0.0, 1.0) * state.barMaximum));
}

inline void takeTurn(CheckpointState &state)
{
    struct Turning
    {
        CheckpointState &state;
        explicit Turning(CheckpointState &s) : state(s) { state.turning = true; }
        ~Turning()
        {
            state.turning = false;
            state.due = std::chrono::steady_clock::now() + state.interval;
        }
    } turning(state);
    state.turn();
}

} // namespace detail

// Installs a turn for the long work this thread runs while the object lives, taken at
// the first checkpoint after each interval, and what is told of the bars of the
// progress window that the work opens (either may be empty); what was installed
// before comes back afterwards.
class CheckpointTurns final
{
public:
    CheckpointTurns(std::function<void()> turn, std::chrono::steady_clock::duration interval,
                    std::function<void()> barChanged = {})
        : m_saved(std::exchange(detail::t_checkpoints, detail::CheckpointState{}))
    {
        detail::CheckpointState &state = detail::t_checkpoints;
        state.turn = std::move(turn);
        state.interval = interval;
        state.due = std::chrono::steady_clock::now() + interval;
        state.barChanged = std::move(barChanged);
    }
    ~CheckpointTurns() { detail::t_checkpoints = std::move(m_saved); }
    CheckpointTurns(const CheckpointTurns &) = delete;
    CheckpointTurns &operator=(const CheckpointTurns &) = delete;

private:
    detail::CheckpointState m_saved;
};

// Whether this thread runs long work that takes turns (false inside a turn): a wait
// for other threads should then take its turns while it waits.
inline bool takesTurns()
{
    const detail::CheckpointState &state = detail::t_checkpoints;
    return state.turn && !state.turning;
}

// A turn if one is due.
inline void checkpoint()
{
    detail::CheckpointState &state = detail::t_checkpoints;
    if (!state.turn || state.turning)
        return;
    if (std::chrono::steady_clock::now() < state.due)
        return;
    detail::takeTurn(state);
}

// The same, saying first how far the running part of the work has come, from 0 to 1.
inline void checkpoint(double done)
{
    detail::CheckpointState &state = detail::t_checkpoints;
    if (!detail::followed(state))
        return;
    // The work never goes back (a file read again in another encoding stands still).
    state.done =
        std::max(state.done, state.from + (state.to - state.from) * std::clamp(done, 0.0, 1.0));
    checkpoint();
}

// How far the whole work has come, from 0 to 1, as its checkpoints last said; negative
// before any said it. The turn reads it for the progress window.
inline double workDone()
{
    return detail::t_checkpoints.done;
}

// How far a step that runs in another thread has come, from 0 to 1 (aside in
// parallel.h): written there, read by the thread that waits for it and takes the
// turns, which reports it at its checkpoints.
class StepProgress final
{
public:
    void set(double done) { m_done.store(done, std::memory_order_relaxed); }
    // Negative until the step says.
    double get() const { return m_done.load(std::memory_order_relaxed); }

private:
    std::atomic<double> m_done{-1.0};
};

// A part of the work, covering the share [from, to] of the part around it: the progress
// that checkpoints report inside it is mapped onto that share. When the part ends, the
// work has come to its end.
class WorkPart final
{
public:
    WorkPart(double from, double to)
        : m_from(detail::t_checkpoints.from), m_to(detail::t_checkpoints.to)
    {
        detail::CheckpointState &state = detail::t_checkpoints;
        const double span = m_to - m_from;
        state.from = m_from + span * std::clamp(from, 0.0, 1.0);
        state.to = m_from + span * std::clamp(to, 0.0, 1.0);
    }
    ~WorkPart()
    {
        detail::CheckpointState &state = detail::t_checkpoints;
        if (detail::followed(state))
            state.done = std::max(state.done, state.to);
        state.from = m_from;
        state.to = m_to;
    }
    WorkPart(const WorkPart &) = delete;
    WorkPart &operator=(const WorkPart &) = delete;

private:
    double m_from;
    double m_to;
};

// The bar of the progress window as the work shows it now: its steps and how many of
// them are done.
struct ShownBar
{
    int maximum = 0;
    int value = 0;
};
// None while no ProgressBar is open on this thread.
inline std::optional<ShownBar> shownBar()
{
    const detail::CheckpointState &state = detail::t_checkpoints;
    if (state.barMaximum < 0)
        return std::nullopt;
    return ShownBar{state.barMaximum, detail::barValue(state)};
}

// The progress window with a bar of maximum steps, shown while the object lives (or
// until close()), opened at 0. Its steps fill as the work goes through the share
// [from, to] of the part around it, as its checkpoints say; a step said outright
// (setValue) is progress like any other, and the bar never goes back. A bar opened
// inside another stands for it until it closes.
class ProgressBar final
{
public:
    explicit ProgressBar(int maximum, double from = 0.0, double to = 1.0)
    {
        detail::CheckpointState &state = detail::t_checkpoints;
        m_saved = {state.barMaximum, state.barFrom, state.barTo};
        const double span = state.to - state.from;
        state.barMaximum = std::max(maximum, 0);
        state.barFrom = state.from + span * std::clamp(from, 0.0, 1.0);
        state.barTo = state.from + span * std::clamp(to, 0.0, 1.0);
        if (detail::followed(state))
            state.done = std::max(state.done, state.barFrom);
        tell(state);
    }
    ~ProgressBar() { close(); }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // Says that value steps of the bar are done.
    void setValue(int value)
    {
        if (!m_open)
            return;
        detail::CheckpointState &state = detail::t_checkpoints;
        m_said = std::max(m_said, std::clamp(value, 0, state.barMaximum));
        if (!detail::followed(state))
            return;
        const double span = state.barTo - state.barFrom;
        state.done =
            std::max(state.done, state.barFrom + span * m_said / std::max(1, state.barMaximum));
        if (detail::barValue(state) != m_told)
            tell(state);
    }
    // The steps done: as shown, or as said where nobody follows the work.
    int value() const
    {
        const detail::CheckpointState &state = detail::t_checkpoints;
        return m_open && detail::followed(state) ? detail::barValue(state) : m_said;
    }
    void close()
    {
        if (!m_open)
            return;
        m_open = false;
        detail::CheckpointState &state = detail::t_checkpoints;
        state.barMaximum = m_saved.maximum;
        state.barFrom = m_saved.from;
        state.barTo = m_saved.to;
        if (state.barChanged)
            state.barChanged();
    }

private:
    void tell(const detail::CheckpointState &state)
    {
        m_told = detail::barValue(state);
        if (state.barChanged)
            state.barChanged();
    }

    struct Saved
    {
        int maximum;
        double from;
        double to;
    } m_saved{};
    bool m_open = true;
    int m_said = 0;
    int m_told = 0;
};

} // namespace tabulo::text
