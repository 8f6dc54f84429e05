/*
 * Reads the arguments in two passes. ReadCommandLine first takes out the modifier flags wherever
 * they stand, then ReadForm judges what is left as if the flags had not been there, and last the
 * flags are held against the request that came out. A usage error from ReadForm outranks a
 * misplaced flag, because both later checks pass over a request that is already UsageError.
 */
#include "driver/command_line.h"

#include <cstring>
#include <vector>

#include "console/messages.h"
#include "driver/start_version.h"

namespace upgrade {
namespace {

struct Option {
    const char* spelling;
    Request request;
};

// Spelled exactly so: "-H" or "--HELP" is a usage error, whose line points
// to --help.
constexpr Option kOptions[] = {
    {"-h", Request::Help},
    {"--help", Request::Help},
    {"/?", Request::Help},
    {"-?", Request::Help},
    {"/h", Request::Help},
    {"--version", Request::Version},
    {"--status", Request::Status},
    {"--restore", Request::Restore},
    {"--check", Request::Check},
};

const Option* FindOption(const char* argument) {
    for (const Option& option : kOptions) {
        if (std::strcmp(argument, option.spelling) == 0) return &option;
    }
    return nullptr;
}

// A usage error naming `argument` as its bytes, between double quotes.
CommandLine UsageError(const char* argument, Message problem) {
    return {Request::UsageError, Text(problem, {argument}), std::nullopt, {}};
}

constexpr char kNoWait[] = "--no-wait";
constexpr char kJson[] = "--json";
constexpr char kVerbose[] = "--verbose";
constexpr char kCheckIn[] = "--check-in";

CommandLine ReadForm(int argumentCount, const char* const* arguments) {
    if (argumentCount == 1) {
        if (const Option* option = FindOption(arguments[0])) return {option->request, {}, std::nullopt, {}};
        if (const std::optional<int32_t> version = ParseStartVersion(arguments[0])) {
            return {Request::Upgrade, {}, version, {}};
        }
        return UsageError(arguments[0], Message::kUsageNeitherVersionNorOption);
    }
    // When the second argument is itself an option, as in "--restore --check", this is skipped and
    // the loop below refuses the line, naming "--restore".
    if (argumentCount == 2 && std::strcmp(arguments[0], "--restore") == 0 && FindOption(arguments[1]) == nullptr) {
        return {Request::Restore, {}, std::nullopt, arguments[1]};
    }
    for (int i = 0; i < argumentCount; ++i) {
        if (FindOption(arguments[i]) != nullptr) {
            return UsageError(arguments[i], Message::kUsageMustBeTheOnlyArgument);
        }
        if (!ParseStartVersion(arguments[i])) {
            return UsageError(arguments[i], Message::kUsageNotAStartVersion);
        }
    }
    // Reached with no argument or with two or more whole numbers. startVersion stays empty in both
    // cases, so "100 200" runs from the stored version and only sets startVersionsIgnored.
    CommandLine upgrade;
    upgrade.startVersionsIgnored = argumentCount >= 2;
    return upgrade;
}

}  // namespace

CommandLine ReadCommandLine(int argumentCount, const char* const* arguments) {
    std::vector<const char*> form;
    bool noWait = false;
    bool json = false;
    bool verbose = false;
    const char* checkFolder = nullptr;
    for (int i = 0; i < argumentCount; ++i) {
        if (std::strcmp(arguments[i], kNoWait) == 0) {
            noWait = true;
        } else if (std::strcmp(arguments[i], kJson) == 0 && !json) {
            json = true;
        } else if (std::strcmp(arguments[i], kVerbose) == 0 && !verbose) {
            verbose = true;
        } else if (std::strcmp(arguments[i], kCheckIn) == 0 && checkFolder == nullptr) {
            if (i + 1 == argumentCount) {
                CommandLine read = UsageError(kCheckIn, Message::kUsageCheckInNeedsFolder);
                read.noWait = noWait;
                return read;
            }
            // The increment steps over the folder, so that it never reaches `form` and is not read
            // as a start version.
            checkFolder = arguments[++i];
        } else {
            form.push_back(arguments[i]);
        }
    }
    CommandLine read = ReadForm(static_cast<int>(form.size()), form.data());
    read.noWait = noWait;
    if (json && read.request != Request::Status && read.request != Request::UsageError) {
        // The assignment replaces the whole result, noWait included, so noWait has to be set again
        // after it.
        read = UsageError(kJson, Message::kUsageOnlyWithStatus);
        read.noWait = noWait;
    }
    read.json = json && read.request == Request::Status;
    const bool checkOption = verbose || checkFolder != nullptr;
    if (checkOption && read.request != Request::Check && read.request != Request::UsageError) {
        // With both flags given, --verbose is the one named.
        read = UsageError(verbose ? kVerbose : kCheckIn, Message::kUsageOnlyWithCheck);
        read.noWait = noWait;
    }
    if (read.request == Request::Check) {
        read.verbose = verbose;
        if (checkFolder != nullptr) read.checkFolder = checkFolder;
    }
    return read;
}

}  // namespace upgrade
