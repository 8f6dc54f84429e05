// The console's own knowledge of where its lines stand: a line of ours on
// standard error begins on a line of its own wherever the console (both
// streams when they meet, standard error alone otherwise) stands within a
// line, and the progress line is drawn on a console alone, on a line of its
// own, and erased before anything else is written.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace {

using upgrade::ConsoleStream;
using upgrade::ConsoleStreams;
using upgrade::StreamTargets;

// What reached each stream, and both in the order written, as a file both go
// to would hold them.
struct RecordedStreams final : upgrade::StreamWriter {
    bool Write(ConsoleStream stream, std::string_view bytes) override {
        (stream == ConsoleStream::Error ? errors : output).append(bytes);
        joined.append(bytes);
        return true;
    }
    std::string output, errors, joined;
};

// One call on the sink: "out:", "err:" (a raw write), "line:" (a line of
// ours), "show:" (the progress line) or "progress:" (a start or end line),
// each with its bytes.
void Apply(ConsoleStreams& console, const std::string& call) {
    const size_t colon = call.find(':');
    const std::string kind = call.substr(0, colon);
    const std::string bytes = call.substr(colon + 1);
    if (kind == "out") console.Write(ConsoleStream::Output, bytes);
    if (kind == "err") console.Write(ConsoleStream::Error, bytes);
    if (kind == "line") console.WriteLine(bytes);
    if (kind == "show") console.ShowProgress(bytes);
    if (kind == "progress") console.WriteProgressLine(bytes);
}

TEST(ConsoleStreamsTest, OurLinesStandOnTheirOwnAndTheProgressLineIsErasedBeforeAnythingElse) {
    constexpr StreamTargets kFiles{.joined = false, .errorIsConsole = false};
    constexpr StreamTargets kOneFile{.joined = true, .errorIsConsole = false};
    constexpr StreamTargets kConsole{.joined = true, .errorIsConsole = true};
    constexpr StreamTargets kErrorConsoleAlone{.joined = false, .errorIsConsole = true};
    const struct {
        const char* name;
        StreamTargets targets;
        std::vector<std::string> calls;
        std::string output, errors;
        std::string joined;  // empty: as output then errors would not tell
    } cases[] = {
        {"a line after the client's line within a line, where both meet", kOneFile,
         {"out:Execute Finished!", "line:Stopped before step 0.\n"},
         "Execute Finished!", "\nStopped before step 0.\n", "Execute Finished!\nStopped before step 0.\n"},
        {"the same where they do not: standard error stands at a line start", kFiles,
         {"out:Execute Finished!", "line:Stopped before step 0.\n"},
         "Execute Finished!", "Stopped before step 0.\n", ""},
        {"where they do not, standard error's own line within a line", kFiles,
         {"err:partial", "out:whole\n", "line:ours\n"},
         "whole\n", "partial\nours\n", ""},
        {"a line that brings its own line break gets no other", kOneFile,
         {"out:3.2.0.15", "line:\nThe databases are backed up.\n"},
         "3.2.0.15", "\nThe databases are backed up.\n", "3.2.0.15\nThe databases are backed up.\n"},
        {"at a line start, nothing is added", kOneFile,
         {"out:line\n", "line:ours\n", "line:more\n"},
         "line\n", "ours\nmore\n", "line\nours\nmore\n"},
        {"at the very start, nothing is added", kOneFile, {"line:ours\n"}, "", "ours\n", "ours\n"},
        {"an empty line of ours writes nothing", kOneFile, {"out:x", "line:"}, "x", "", "x"},
        {"progress lines are lines of ours where standard error is no console", kOneFile,
         {"out:Execute Finished!", "show:step 1, 1 of 2", "progress:Upgrading a: 2 steps from step 1.\n"},
         "Execute Finished!", "\nUpgrading a: 2 steps from step 1.\n",
         "Execute Finished!\nUpgrading a: 2 steps from step 1.\n"},
        {"on a console the progress line is drawn and erased before the next write", kConsole,
         {"out:working\n", "show:a: step 1, 1 of 2", "out:report", "show:a: step 2, 2 of 2", "show:"},
         "working\nreport", "a: step 1, 1 of 2\r                 \r\na: step 2, 2 of 2\r                 \r",
         "working\na: step 1, 1 of 2\r                 \rreport\na: step 2, 2 of 2\r                 \r"},
        {"the same line again is not drawn again", kConsole,
         {"show:a: step 1, 1 of 2", "show:a: step 1, 1 of 2"}, "", "a: step 1, 1 of 2", ""},
        {"a line of ours erases the progress line, which is drawn again after", kConsole,
         {"show:abc", "line:ours\n", "show:abc"}, "", "abc\r   \rours\nabc", ""},
        {"on a console the start and end lines are not shown", kConsole,
         {"progress:Upgrading a: 2 steps from step 1.\n", "out:x\n"}, "x\n", "", "x\n"},
        {"standard error alone a console: its own line start counts", kErrorConsoleAlone,
         {"out:within", "show:p", "show:"}, "within", "p\r \r", ""},
        {"no progress line where standard error is no console", kFiles, {"show:p", "out:x"}, "x", "", ""},
    };
    for (const auto& c : cases) {
        RecordedStreams streams;
        ConsoleStreams console(streams, c.targets);
        for (const std::string& call : c.calls) Apply(console, call);
        EXPECT_EQ(streams.output, c.output) << c.name;
        EXPECT_EQ(streams.errors, c.errors) << c.name;
        if (!c.joined.empty()) {
            EXPECT_EQ(streams.joined, c.joined) << c.name;
        }
    }
}

}  // namespace
