#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

// Long work on the user-interface thread (a load, a sort, a print) stops at checkpoints
// between its small steps. A checkpoint costs a read of the steady clock; once the
// interval has passed since the last turn, it calls the turn that the program installed
// for the work (the shell turns the event loop there, with the user's input held back,
// so that the windows repaint and the progress window advances). Where nothing is
// installed (worker threads, tests of the logic alone, a turn in progress) a checkpoint
// does nothing. The state is the calling thread's own.
namespace tabulo {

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
};

inline thread_local CheckpointState t_checkpoints;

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
// the first checkpoint after each interval; the turn that was installed before comes
// back afterwards.
class CheckpointTurns final
{
public:
    CheckpointTurns(std::function<void()> turn, std::chrono::steady_clock::duration interval)
        : m_saved(std::exchange(detail::t_checkpoints, detail::CheckpointState{}))
    {
        detail::CheckpointState &state = detail::t_checkpoints;
        state.turn = std::move(turn);
        state.interval = interval;
        state.due = std::chrono::steady_clock::now() + interval;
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
    if (!state.turn)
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
        if (state.turn)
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

} // namespace tabulo
