#include "driver/verdict.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "chains/common/schema.h"
#include "chains/common/sql_tokens.h"
#include "console/messages.h"
#include "driver/refusal_cause.h"

namespace upgrade {
namespace {

constexpr char kRunLogName[] = "dbupgrade.log";

std::string Joined(const std::vector<std::string>& items, Message separator) {
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += Text(separator);
        joined += item;
    }
    return joined;
}

// The causes a refused statement can be explained by, with what each
// says of one statement and of several.
// An insert whose key is there adds what is already there, as a column
// that is there does.
enum Explanation { kAlreadyThere, kVersionThere, kClientOnlyTable, kExplanations };
constexpr std::array<std::pair<Message, Message>, kExplanations> kExplains{{
    {Message::kVerdictAddsWhatIsThere, Message::kVerdictAddWhatIsThere},
    {Message::kVerdictStoresVersionThere, Message::kVerdictStoreVersionThere},
    {Message::kVerdictChangesClientTable, Message::kVerdictChangeClientTables},
}};
// What each says of one statement in the list of every refused statement.
constexpr std::array<Message, kExplanations> kExplainsOne{
    Message::kRefusedAddsWhatIsThere,
    Message::kRefusedStoresVersionThere,
    Message::kRefusedChangesClientTable,
};

// "4 statements were refused; each adds what is already there." and the
// like: how many were refused and what explains them.
std::string RefusalSentence(size_t refused, const std::array<size_t, kExplanations>& explained, size_t unexplained) {
    if (refused == 0) return Text(Message::kVerdictNoStatementRefused);
    const std::string count = refused == 1 ? Text(Message::kVerdictOneStatementRefused)
                                           : Text(Message::kVerdictStatementsRefused, {std::to_string(refused)});
    std::vector<std::string> parts;
    for (size_t cause = 0; cause < kExplanations; ++cause) {
        if (explained[cause] == 0) continue;
        if (explained[cause] == refused) {
            return Text(refused == 1 ? Message::kVerdictTheOneExplained : Message::kVerdictEachExplained,
                        {count, Text(kExplains[cause].first)});
        }
        parts.push_back(Text(Message::kVerdictExplainedCount,
                             {std::to_string(explained[cause]),
                              Text(explained[cause] == 1 ? kExplains[cause].first : kExplains[cause].second)}));
    }
    if (parts.empty()) return Text(Message::kVerdictNoneExplained, {count});
    const std::string explanations = Joined(parts, Message::kReportClauseComma);
    if (unexplained == 0) return Text(Message::kVerdictSomeExplained, {count, explanations});
    return Text(Message::kVerdictOthersNotExplained, {count, explanations});
}

std::string Where(const RefusedStatement& refused, const char* file) {
    if (!refused.reported.step) return Text(Message::kVerdictOutsideTheSteps, {file});
    const std::string step = std::to_string(*refused.reported.step);
    if (std::string_view(refused.chainFile) == file) return Text(Message::kVerdictStepOfChain, {step, file});
    return Text(Message::kVerdictStepOfChainSentTo, {step, refused.chainFile, file});
}

bool Named(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); });
}

// A list under its heading, one item a line: in full for the log, and cut to
// kShownItems for the console when a log keeps the rest.
struct Block {
    std::string full;
    std::string shown;

    void Line(const std::string& line) {
        full += line + "\n";
        shown += line + "\n";
    }
    void List(const std::string& heading, const std::vector<std::string>& items, const std::string& runLog) {
        if (items.empty()) return;
        Line(heading);
        for (size_t at = 0; at < items.size(); ++at) {
            const std::string line = "  " + items[at] + "\n";
            full += line;
            if (runLog.empty() || at < kShownItems) shown += line;
        }
        if (!runLog.empty() && items.size() > kShownItems) {
            shown += "  " + Text(Message::kVerdictMoreInLog, {std::to_string(items.size() - kShownItems), runLog}) +
                     "\n";
        }
    }
};

// An insert into a table of default rows without a key, which holds all of
// them: only their count tells, and it is there.
bool InsertsKeylessRowsThatAreThere(const std::string& statement, const std::vector<DefaultRows>& defaults,
                                    const std::vector<std::string>& rowsLacking) {
    const std::vector<SqlToken> tokens = SqlTokens(statement);
    if (!IsWord(tokens, 0, "insert") || !IsWord(tokens, 1, "into") || !IsName(tokens, 2)) return false;
    return !Named(rowsLacking, tokens[2].text) &&
           std::any_of(defaults.begin(), defaults.end(), [&](const DefaultRows& table) {
               return table.keyColumns.empty() && SameName(table.table, tokens[2].text);
           });
}

}  // namespace

Verdict GiveVerdict(std::vector<DatabaseOutcome>& databases, const std::string& runLog) {
    Block block;
    std::vector<std::string> versions;
    std::vector<std::string> incomplete;  // for the headline
    std::optional<int> resendFrom;  // the main step a start version sends again from
    std::vector<std::string> notes;       // said before the headline
    std::vector<std::string> unexplained;
    std::vector<std::string> everyRefusal;  // each with what explains it
    std::array<size_t, kExplanations> explained{};
    size_t refused = 0;
    for (DatabaseOutcome& database : databases) {
        const std::string file = database.file;
        const std::string finalVersion = std::to_string(database.finalVersion);
        const bool atFinalVersion = database.storedVersion == database.finalVersion;
        versions.push_back(
            Text(atFinalVersion ? Message::kVerdictAtVersion : Message::kVerdictNotAtVersion, {file, finalVersion}));
        if (atFinalVersion && database.newerVersion) {
            notes.push_back(Text(Message::kVerdictNewerStoredOver,
                                 {file, std::to_string(*database.newerVersion), finalVersion}));
        }
        refused += database.refused.size();
        std::vector<std::string> differences;
        std::vector<std::string> clientOnly;
        std::vector<std::string> rowsLacking;  // the tables of default rows not all there
        std::optional<Schema> schema;
        if (database.connection == nullptr) {
            differences.push_back(Text(Message::kVerdictCouldNotBeOpened));
        } else {
            schema = ReadSchema(*database.connection, database.layout);
            if (!schema->read) {
                differences.push_back(Text(Message::kVerdictTablesUnreadable));
            } else {
                if (database.createdByRun) clientOnly = ClientOnlyTables(database.layout, *schema);
                for (const std::string& gap : LayoutGaps(database.layout, *schema, clientOnly)) {
                    const bool lacking = gap.find(' ') == std::string::npos;
                    differences.push_back(lacking ? Text(Message::kVerdictLacks, {gap}) : gap);
                }
                const std::optional<std::vector<DefaultRowGap>> rows =
                    DefaultRowGaps(*database.connection, database.defaultRows, *schema);
                if (rows) {
                    for (const DefaultRowGap& gap : *rows) {
                        differences.push_back(gap.text);
                        rowsLacking.push_back(gap.table);
                    }
                } else {
                    differences.push_back(Text(Message::kVerdictDefaultRowsUnreadable));
                    for (const DefaultRows& table : database.defaultRows) rowsLacking.push_back(table.table);
                }
            }
            if (!database.storedVersion) {
                differences.push_back(Text(Message::kVerdictVersionUnreadable));
            } else if (!atFinalVersion) {
                differences.push_back(
                    Text(Message::kVerdictHoldsOtherVersion, {std::to_string(*database.storedVersion), finalVersion}));
            }
        }
        for (const RefusedStatement& statement : database.refused) {
            const std::string& text = statement.reported.text;
            std::optional<Explanation> explanation;
            if (schema && schema->read) {
                switch (ClassifyRefusal(*database.connection, *schema, text)) {
                    case RefusalCause::AlreadyThere:
                    case RefusalCause::RowWithItsKey: explanation = kAlreadyThere; break;
                    case RefusalCause::VersionRecord:
                        if (atFinalVersion) explanation = kVersionThere;
                        break;
                    case RefusalCause::Other:
                        if (Named(clientOnly, ChangedTable(text))) explanation = kClientOnlyTable;
                        if (InsertsKeylessRowsThatAreThere(text, database.defaultRows, rowsLacking)) {
                            explanation = kAlreadyThere;
                        }
                        break;
                }
            }
            if (explanation) {
                ++explained[*explanation];
            } else {
                unexplained.push_back(Text(Message::kVerdictRefusedStatement, {Where(statement, database.file), text}));
            }
            everyRefusal.push_back(Text(Message::kRefusedWithItsExplanation,
                                        {Where(statement, database.file), text,
                                         Text(explanation ? kExplainsOne[*explanation] : Message::kRefusedNotExplained)}));
        }
        if (!clientOnly.empty() && differences.empty()) {
            notes.push_back(Text(clientOnly.size() == 1 ? Message::kVerdictCreatedWithClientTable
                                                        : Message::kVerdictCreatedWithClientTables,
                                 {file, Joined(clientOnly, Message::kReportNameComma)}));
        }
        if (database.startVersionResends && atFinalVersion && schema && schema->read && !resendFrom) {
            if (const int first = FirstStepOfTheGaps(database.layout, *schema); first != 0) resendFrom = first;
        }
        block.List(Text(Message::kVerdictDiffersHeading, {file}), differences, runLog);
        if (differences.size() == 1) {
            incomplete.push_back(Text(Message::kVerdictDiffersOneWay, {file}));
        } else if (!differences.empty()) {
            incomplete.push_back(Text(Message::kVerdictDiffersWays, {file, std::to_string(differences.size())}));
        }
    }
    block.List(Text(Message::kVerdictUnexplainedHeading), unexplained, runLog);
    if (unexplained.size() == 1) {
        incomplete.push_back(Text(Message::kVerdictOneUnexplained));
    } else if (!unexplained.empty()) {
        incomplete.push_back(Text(Message::kVerdictUnexplained, {std::to_string(unexplained.size())}));
    }
    for (const std::string& note : notes) block.Line(note);

    Verdict verdict;
    verdict.complete = incomplete.empty();
    const std::string refusals = RefusalSentence(refused, explained, unexplained.size());
    std::string headline;
    if (verdict.complete) {
        headline = Text(Message::kVerdictComplete, {Joined(versions, Message::kReportClauseComma), refusals});
        verdict.summary = headline;
    } else {
        block.Line(refusals);
        const std::string differences = Joined(incomplete, Message::kReportSemicolon);
        const std::string log = runLog.empty() ? std::string(kRunLogName) : runLog;
        // Steps skipped by a start version above the stored one, or failed,
        // are sent by no later plain run.
        headline = resendFrom ? Text(Message::kVerdictIncompleteWithStartVersion,
                                     {differences, std::to_string(*resendFrom), log})
                              : Text(Message::kVerdictIncomplete, {differences, log});
        verdict.summary = Text(Message::kVerdictSummary, {Joined(versions, Message::kReportClauseComma), headline});
    }
    block.Line(headline);
    verdict.block = block.full;
    verdict.shown = block.shown;
    Block refusalList;
    refusalList.List(Text(Message::kRefusedHeading), everyRefusal, runLog);
    verdict.refusalsRecorded = refusalList.full;
    verdict.refusalsShown = refusalList.shown;
    return verdict;
}

}  // namespace upgrade
