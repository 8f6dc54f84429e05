#include "driver/verdict.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "chains/common/schema.h"
#include "chains/common/sql_tokens.h"
#include "driver/refusal_cause.h"

namespace upgrade {
namespace {

constexpr char kRunLogName[] = "dbupgrade.log";

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += separator;
        joined += item;
    }
    return joined;
}

std::string Statements(size_t count) {
    return std::to_string(count) + (count == 1 ? " statement was" : " statements were");
}

// The causes a refused statement can be explained by, with what each
// says of one statement and of several.
// An insert whose key is there adds what is already there, as a column
// that is there does.
enum Explanation { kAlreadyThere, kVersionThere, kClientOnlyTable, kExplanations };
constexpr std::array<std::pair<const char*, const char*>, kExplanations> kExplains{{
    {"adds what is already there", "add what is already there"},
    {"stores a version that is there", "store a version that is there"},
    {"changes a table only the client makes", "change tables only the client makes"},
}};

// "4 statements were refused; each adds what is already there." and the
// like: how many were refused and what explains them.
std::string RefusalSentence(size_t refused, const std::array<size_t, kExplanations>& explained, size_t unexplained) {
    if (refused == 0) return "No statement was refused.";
    std::string text = Statements(refused) + " refused";
    std::vector<std::string> parts;
    for (size_t cause = 0; cause < kExplanations; ++cause) {
        if (explained[cause] == 0) continue;
        if (explained[cause] == refused) {
            return text + (refused == 1 ? "; it " : "; each ") + kExplains[cause].first + ".";
        }
        parts.push_back(std::to_string(explained[cause]) + " " +
                        (explained[cause] == 1 ? kExplains[cause].first : kExplains[cause].second));
    }
    if (!parts.empty()) text += "; " + Joined(parts, ", ");
    if (unexplained == 0) return text + ".";
    return text + (unexplained == refused ? "; none is explained" : "; the others are not explained") + ".";
}

std::string Where(const RefusedStatement& refused, const char* file) {
    if (!refused.reported.step) return std::string(file) + ", outside the steps";
    std::string where = "step " + std::to_string(*refused.reported.step) + " of " + refused.chainFile;
    if (std::string_view(refused.chainFile) != file) where += ", sent to " + std::string(file);
    return where;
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
            shown += "  and " + std::to_string(items.size() - kShownItems) + " more in " + runLog + "\n";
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
    std::array<size_t, kExplanations> explained{};
    size_t refused = 0;
    for (DatabaseOutcome& database : databases) {
        const std::string file = database.file;
        const std::string finalVersion = std::to_string(database.finalVersion);
        const bool atFinalVersion = database.storedVersion == database.finalVersion;
        versions.push_back(file + (atFinalVersion ? " at " : " not at ") + finalVersion);
        if (atFinalVersion && database.newerVersion) {
            notes.push_back(file + " held version " + std::to_string(*database.newerVersion) +
                            ", newer than this tool: " + finalVersion + " was stored over it.");
        }
        refused += database.refused.size();
        std::vector<std::string> differences;
        std::vector<std::string> clientOnly;
        std::vector<std::string> rowsLacking;  // the tables of default rows not all there
        std::optional<Schema> schema;
        if (database.connection == nullptr) {
            differences.push_back("it could not be opened");
        } else {
            schema = ReadSchema(*database.connection, database.layout);
            if (!schema->read) {
                differences.push_back("its tables could not be read");
            } else {
                if (database.createdByRun) clientOnly = ClientOnlyTables(database.layout, *schema);
                for (const std::string& gap : LayoutGaps(database.layout, *schema, clientOnly)) {
                    differences.push_back(gap.find(' ') == std::string::npos ? "lacks " + gap : gap);
                }
                const std::optional<std::vector<DefaultRowGap>> rows =
                    DefaultRowGaps(*database.connection, database.defaultRows, *schema);
                if (rows) {
                    for (const DefaultRowGap& gap : *rows) {
                        differences.push_back(gap.text);
                        rowsLacking.push_back(gap.table);
                    }
                } else {
                    differences.push_back("its default rows could not be read");
                    for (const DefaultRows& table : database.defaultRows) rowsLacking.push_back(table.table);
                }
            }
            if (!database.storedVersion) {
                differences.push_back("its version could not be read back");
            } else if (!atFinalVersion) {
                differences.push_back("it holds version " + std::to_string(*database.storedVersion) + ", not " +
                                      finalVersion);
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
                unexplained.push_back(Where(statement, database.file) + ": " + text);
            }
        }
        if (!clientOnly.empty() && differences.empty()) {
            notes.push_back(file + " was created by this run, as for a client that had none: the steps made "
                            "everything they make in a new file; " + Joined(clientOnly, ", ") +
                            (clientOnly.size() == 1 ? " is a table" : " are tables") + " only the client makes.");
        }
        if (database.startVersionResends && atFinalVersion && schema && schema->read && !resendFrom) {
            if (const int first = FirstStepOfTheGaps(database.layout, *schema); first != 0) resendFrom = first;
        }
        block.List(file + " differs from what the release expects:", differences, runLog);
        if (!differences.empty()) {
            incomplete.push_back(file + " differs from what the release expects in " +
                                 std::to_string(differences.size()) + (differences.size() == 1 ? " way" : " ways"));
        }
    }
    block.List("Refused, and not explained by what the databases hold:", unexplained, runLog);
    if (!unexplained.empty()) {
        incomplete.push_back(unexplained.size() == 1 ? "1 refused statement is not explained"
                                                     : std::to_string(unexplained.size()) +
                                                           " refused statements are not explained");
    }
    for (const std::string& note : notes) block.Line(note);

    Verdict verdict;
    verdict.complete = incomplete.empty();
    const std::string refusals = RefusalSentence(refused, explained, unexplained.size());
    std::string headline;
    if (verdict.complete) {
        headline = "Upgrade complete: " + Joined(versions, ", ") + ". " + refusals;
        verdict.summary = headline;
    } else {
        block.Line(refusals);
        // Steps skipped by a start version above the stored one, or failed,
        // are sent by no later plain run.
        const std::string resend = resendFrom ? " dbupgrade " + std::to_string(*resendFrom) + " sends the steps from " +
                                                    std::to_string(*resendFrom) +
                                                    " on again, or dbupgrade --restore puts a backup back;"
                                              : "";
        headline = "Upgrade finished but incomplete: " + Joined(incomplete, "; ") + " (listed above)." + resend +
                   (resend.empty() ? " Keep " : " keep ") + (runLog.empty() ? std::string(kRunLogName) : runLog) +
                   " for support.";
        verdict.summary = Joined(versions, ", ") + ". " + headline;
    }
    block.Line(headline);
    verdict.block = block.full;
    verdict.shown = block.shown;
    return verdict;
}

}  // namespace upgrade
