// How a chain of steps goes, for a run that takes minutes: the chain, the
// step and how many steps, and the rows a procedure has visited. Where
// standard error is a console, one line there rewritten in place, by a
// thread of its own that only writes to standard error and never calls the
// library; elsewhere, and in the run log, one line as the chain starts and
// one as it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace upgrade {

// What the progress line shows.
struct ProgressState {
    // What the tool does outside a chain; shown only while a statement of
    // it waits for the engine, or at once when `activityShown`.
    std::string activity;
    bool activityShown = false;
    std::string chain;  // the chain's database; empty outside a chain
    size_t steps = 0;
    size_t ordinal = 0;  // of the step being sent, from 1; 0 before the first
    int step = 0;
    uint64_t rows = 0;  // visited by the step's row loops
    // How long the step has run, in whole seconds: a step that takes time
    // shows that it goes on at least every second.
    int64_t stepSeconds = 0;
    // How long the statement under way has run, once that is long enough to
    // say: the library says nothing of a file another program holds, nor of
    // its work, so the tool can only say that it waits.
    std::optional<int64_t> waitedSeconds;
};

class Progress {
public:
    // How often the line is drawn again at most, and how long one statement
    // runs before the line says that the tool waits for the engine.
    static constexpr int kRedrawMilliseconds = 250;
    static constexpr int kWaitShownAfterSeconds = 3;

    // `inPlace`: standard error is a console, where the line is drawn.
    explicit Progress(bool inPlace);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `chain` names the chain's database; `steps` it sends, from `firstStep`.
    void ChainStarted(const std::string& chain, size_t steps, int firstStep);
    // The next step of the chain begins.
    void StepStarted(int step);
    // The chain ends after `stepsSent` of its steps.
    void ChainEnded(size_t stepsSent);
    // What the tool does outside a chain, `what` in the progress line's words,
    // starts and ends; `shownAtOnce` for a wait of the tool's own, which says
    // itself what it waits for.
    void ActivityStarted(const std::string& what, bool shownAtOnce = false);
    void ActivityEnded();
    void StatementStarted();
    void StatementEnded();
    // A procedure's row loop has visited one more row.
    void RowVisited();

    // The state as it is now.
    ProgressState Now() const;

    // The progress line of `state`, at most one console line wide; empty
    // outside a chain.
    static std::string Line(const ProgressState& state);
    // The lines of a chain's start and end.
    static std::string StartLine(const std::string& chain, size_t steps, int firstStep);
    static std::string EndLine(const std::string& chain, size_t stepsSent, size_t steps);

private:
    struct Shared;
    const std::unique_ptr<Shared> shared_;
};

}  // namespace upgrade
