#include "driver/verdict.h"

#include <algorithm>
#include <string_view>

#include "chains/common/schema.h"
#include "driver/refusal_cause.h"

namespace upgrade {
namespace {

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

// "4 statements were refused; each adds what is already there." and the
// others, one line each.
std::string RefusalLines(size_t refused, const std::vector<std::string>& others) {
    if (refused == 0) return "No statement was refused.\n";
    const size_t harmless = refused - others.size();
    std::string text = Statements(refused) + " refused";
    if (others.empty()) {
        return text + (refused == 1 ? "; it adds what is already there.\n" : "; each adds what is already there.\n");
    }
    if (harmless > 0) {
        text += "; " + std::to_string(harmless) + (harmless == 1 ? " adds" : " add") + " what is already there";
    }
    text += others.size() == 1 ? "; this one does not:\n" : "; these do not:\n";
    for (const std::string& other : others) text += "  " + other + "\n";
    return text;
}

std::string Where(const RefusedStatement& refused, const char* file) {
    if (!refused.reported.step) return std::string(file) + ", outside the steps";
    std::string where = "step " + std::to_string(*refused.reported.step) + " of " + refused.chainFile;
    if (std::string_view(refused.chainFile) != file) where += ", sent to " + std::string(file);
    return where;
}

}  // namespace

Verdict GiveVerdict(std::vector<DatabaseOutcome>& databases) {
    std::vector<std::string> problems;
    std::vector<std::string> versions;
    std::vector<std::string> newer;
    std::vector<std::string> others;
    size_t refused = 0;
    for (DatabaseOutcome& database : databases) {
        const std::string file = database.file;
        const std::string finalVersion = std::to_string(database.finalVersion);
        versions.push_back(file + (database.versionStored ? " at " : " not at ") + finalVersion);
        if (database.versionStored && database.newerVersion) {
            newer.push_back(file + " held version " + std::to_string(*database.newerVersion) +
                            ", newer than this tool: " + finalVersion + " was stored over it.\n");
        }
        refused += database.refused.size();
        if (database.connection == nullptr) {
            problems.push_back(file + " could not be opened");
            for (const RefusedStatement& statement : database.refused) {
                others.push_back(Where(statement, database.file) + ": " + statement.reported.text);
            }
        } else {
            Schema schema = ReadSchema(*database.connection, database.layout);
            if (!schema.read) {
                problems.push_back("the tables of " + file + " could not be read");
            } else if (const std::vector<std::string> gaps = LayoutGaps(database.layout, schema); !gaps.empty()) {
                problems.push_back(file + " lacks " + Joined(gaps, ", "));
            }
            for (const RefusedStatement& statement : database.refused) {
                if (!schema.read ||
                    ClassifyRefusal(*database.connection, schema, statement.reported.text) == RefusalCause::Other) {
                    others.push_back(Where(statement, database.file) + ": " + statement.reported.text);
                }
            }
        }
        if (!database.versionStored) problems.push_back(file + ": " + finalVersion + " was not stored");
    }

    Verdict verdict;
    verdict.complete = problems.empty();
    const std::string refusals = RefusalLines(refused, others);
    std::string firstLine;
    if (verdict.complete) {
        firstLine = "Upgrade complete: " + Joined(versions, ", ") + ". " + refusals.substr(0, refusals.find('\n'));
        verdict.block = firstLine + refusals.substr(refusals.find('\n'));
        verdict.summary = firstLine;
    } else {
        firstLine = "Upgrade finished but incomplete: " + Joined(problems, "; ") + ". Keep dbupgrade.log for support.";
        verdict.block = firstLine + "\n" + refusals;
        verdict.summary = Joined(versions, ", ") + ". " + firstLine;
    }
    // Stamped down: said after the first line.
    const size_t afterFirst = firstLine.size() + 1;
    verdict.block.insert(std::min(afterFirst, verdict.block.size()), Joined(newer, ""));
    return verdict;
}

}  // namespace upgrade
