/*
 * Keeps the state of the running chain or activity and turns it into the progress line. The step
 * loop changes the state under one mutex, while a drawing thread, started only for an in-place
 * line, wakes every 250 ms, copies the state with Now, formats it with Line and passes it to
 * ShowProgress. The start and end lines of a chain are printed by the calling thread, whether or
 * not the drawing thread exists. The mutex is released before anything is printed.
 */
#include "console/progress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "console/console.h"
#include "console/gbk_characters.h"
#include "console/messages.h"

namespace upgrade {
namespace {

using Clock = std::chrono::steady_clock;

// A console line is 80 columns in a default window: a longer line wraps, and
// the carriage return that rewrites it would go back to its last row only.
constexpr size_t kWidestLine = 79;

// `line` cut to at most kWidestLine bytes, never inside a character: a
// Chinese character is two bytes of GBK and two columns wide.
std::string AtMostOneLine(std::string line) {
    size_t kept = 0;
    while (kept < line.size()) {
        const size_t width = GbkCharacterSize(line, kept);
        // With 78 bytes kept, a two-byte character would make 80 and is left out whole, so the
        // line ends at 78; a one-byte character still fits.
        if (kept + width > kWidestLine) break;
        kept += width;
    }
    line.resize(kept);
    return line;
}

}  // namespace

// What the step loop sets and the drawing thread reads.
struct Progress::Shared {
    mutable std::mutex mutex;
    ProgressState state;
    // Atomic and outside the mutex, so that a row loop pays one relaxed add per row; Now copies it
    // into the state.
    std::atomic<uint64_t> rows{0};
    Clock::time_point stepStarted{};
    bool inStatement = false;
    Clock::time_point statementStarted{};

    bool stopping = false;
    std::condition_variable wake;
    std::thread drawing;
};

Progress::Progress(bool inPlace) : shared_(std::make_unique<Shared>()) {
    if (!inPlace) return;
    shared_->drawing = std::thread([this] {
        std::unique_lock lock(shared_->mutex);
        // False on each timeout, which draws the line again; true once stopping is set, which ends
        // the loop, also when it was set before the wait began.
        while (!shared_->wake.wait_for(lock, std::chrono::milliseconds(kRedrawMilliseconds),
                                       [this] { return shared_->stopping; })) {
            // Now locks the same mutex, which is not recursive, so it must be free here; nor does
            // the step loop then wait for a slow console.
            lock.unlock();
            ShowProgress(Line(Now()));
            lock.lock();
        }
    });
}

Progress::~Progress() {
    if (!shared_->drawing.joinable()) return;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_one();
    shared_->drawing.join();
    // Only after the join, since the thread could otherwise draw the line again.
    ShowProgress("");
}

void Progress::ChainStarted(const std::string& chain, size_t steps, int firstStep) {
    {
        const std::lock_guard lock(shared_->mutex);
        // The ordinal returns to 0, so Line stays empty until the first StepStarted.
        shared_->state = {};
        shared_->state.chain = chain;
        shared_->state.steps = steps;
        shared_->inStatement = false;
    }
    PrintProgressLine(StartLine(chain, steps, firstStep));
}

void Progress::StepStarted(int step) {
    const std::lock_guard lock(shared_->mutex);
    ++shared_->state.ordinal;
    shared_->state.step = step;
    // Reset under the mutex Now holds, so that Now cannot pair the new step with the previous
    // step's rows.
    shared_->rows.store(0, std::memory_order_relaxed);
    shared_->stepStarted = Clock::now();
}

void Progress::ChainEnded(size_t stepsSent) {
    std::string line;
    {
        const std::lock_guard lock(shared_->mutex);
        // Built before the state is reset, because it needs the chain's name and step count.
        line = EndLine(shared_->state.chain, stepsSent, shared_->state.steps);
        shared_->state = {};
    }
    ShowProgress("");
    PrintProgressLine(line);
}

void Progress::ActivityStarted(const std::string& what, bool shownAtOnce) {
    const std::lock_guard lock(shared_->mutex);
    shared_->state = {};
    shared_->state.activity = what;
    shared_->state.activityShown = shownAtOnce;
    shared_->inStatement = false;
}

void Progress::ActivityEnded() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->state = {};
    }
    ShowProgress("");
}

void Progress::StatementStarted() {
    const std::lock_guard lock(shared_->mutex);
    shared_->inStatement = true;
    shared_->statementStarted = Clock::now();
}

void Progress::StatementEnded() {
    const std::lock_guard lock(shared_->mutex);
    shared_->inStatement = false;
}

void Progress::RowVisited() { shared_->rows.fetch_add(1, std::memory_order_relaxed); }

ProgressState Progress::Now() const {
    const std::lock_guard lock(shared_->mutex);
    ProgressState state = shared_->state;
    state.rows = shared_->rows.load(std::memory_order_relaxed);
    const Clock::time_point now = Clock::now();
    if (state.ordinal > 0) {
        state.stepSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - shared_->stepStarted).count();
    }
    if (shared_->inStatement) {
        const int64_t waited = std::chrono::duration_cast<std::chrono::seconds>(now - shared_->statementStarted).count();
        // At 2 seconds the value stays unset; from 3 it is given, and Line then adds the waiting
        // text.
        if (waited >= kWaitShownAfterSeconds) state.waitedSeconds = waited;
    }
    return state;
}

std::string Progress::Line(const ProgressState& state) {
    const std::string waiting =
        state.waitedSeconds ? Text(Message::kProgressWaitingForTheEngine, {std::to_string(*state.waitedSeconds)}) : "";
    if (state.chain.empty()) {
        if (state.activity.empty() || (waiting.empty() && !state.activityShown)) return {};
        return AtMostOneLine(state.activity + waiting);
    }
    if (state.ordinal == 0) return {};
    std::string line = Text(Message::kProgressStep, {state.chain, std::to_string(state.step),
                                                     std::to_string(state.ordinal), std::to_string(state.steps)});
    // Rows and seconds are left out while they are zero, so a step that has just begun shows only
    // its chain and numbers.
    if (state.rows > 0) {
        line += Text(state.rows == 1 ? Message::kProgressOneRow : Message::kProgressRows, {std::to_string(state.rows)});
    }
    if (state.stepSeconds > 0) line += Text(Message::kProgressSeconds, {std::to_string(state.stepSeconds)});
    line += waiting;
    return AtMostOneLine(std::move(line));
}

std::string Progress::StartLine(const std::string& chain, size_t steps, int firstStep) {
    return Text(steps == 1 ? Message::kChainStartsOneStep : Message::kChainStartsSteps,
                {chain, std::to_string(steps), std::to_string(firstStep)}) +
           "\n";
}

std::string Progress::EndLine(const std::string& chain, size_t stepsSent, size_t steps) {
    return Text(Message::kChainEnds, {chain, std::to_string(stepsSent), std::to_string(steps)}) + "\n";
}

}  // namespace upgrade
