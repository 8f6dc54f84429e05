/*
 * Decides which backup sets are no longer needed and deletes them. PruneBackups lists the sets,
 * reads through those that have a twin, and hands the list to SetsToPrune, which works on states
 * and records alone and touches no files. The choice rests on the state the checksum pass leaves
 * in each set, so that pass has to come first.
 */
#include "driver/backup_retention.h"

#include <algorithm>
#include <set>
#include <utility>

#include "console/console.h"
#include "console/messages.h"

namespace upgrade {

std::vector<std::string> SetsToPrune(const std::vector<BackupSet>& sets) {
    std::vector<std::string> pruned;
    std::vector<const BackupSet*> distinct;
    // Newest first, so that the newest of each contents is met first; a run
    // backup stands for its twins, as --restore takes run backups only.
    std::vector<const BackupSet*> sound;
    for (const BackupSet& set : sets) {
        if (set.partial) pruned.push_back(set.name);
        if (set.state == BackupSet::State::Sound && !set.partial) sound.push_back(&set);
    }
    std::sort(sound.begin(), sound.end(), [](const BackupSet* a, const BackupSet* b) {
        if (a->beforeRestore != b->beforeRestore) return !a->beforeRestore;
        return a->record.sequence > b->record.sequence;
    });
    for (const BackupSet* set : sound) {
        const bool twin = std::any_of(distinct.begin(), distinct.end(),
                                      [&](const BackupSet* kept) { return SameContents(*kept, *set); });
        if (twin) {
            pruned.push_back(set->name);
        } else {
            distinct.push_back(set);
        }
    }
    // Oldest first from here on: the reverse walk counts from the newest set, the forward walk
    // meets the oldest of each version pair first.
    std::sort(distinct.begin(), distinct.end(),
              [](const BackupSet* a, const BackupSet* b) { return a->record.sequence < b->record.sequence; });
    std::set<std::string> kept;
    size_t newestRuns = 0;
    size_t newestBeforeRestore = 0;
    for (auto set = distinct.rbegin(); set != distinct.rend(); ++set) {
        size_t& count = (*set)->beforeRestore ? newestBeforeRestore : newestRuns;
        if (count++ < 3) kept.insert((*set)->name);
    }
    std::set<std::pair<std::string, std::string>> versionsSeen;
    // With run backups 1 to 6 of different contents, 1 and 2 of one version pair and 3 to 6 of
    // another, the count above keeps 6, 5 and 4, this loop adds 1 and 3, and 2 is pruned.
    for (const BackupSet* set : distinct) {
        if (!set->beforeRestore &&
            versionsSeen.emplace(set->record.mainVersion, set->record.arbitrageVersion).second) {
            kept.insert(set->name);
        }
    }
    for (const BackupSet* set : distinct) {
        if (kept.count(set->name) == 0) pruned.push_back(set->name);
    }
    return pruned;
}

void PruneBackups(platform::FileSystem& files) {
    if (!BackupDirectoryRefusal(files).empty()) return;
    std::vector<BackupSet> sets = ListSets(files);
    // A twin goes only when the copy that stays reads back as recorded.
    for (BackupSet& set : sets) {
        const bool hasTwin = std::any_of(sets.begin(), sets.end(), [&](const BackupSet& other) {
            return &other != &set && SameContents(other, set);
        });
        // A set that fails here turns Damaged, so SetsToPrune neither counts it as the copy that
        // stays nor names it for removal.
        if (hasTwin) VerifyChecksums(files, kBackupDirectory, set);
    }
    for (const std::string& name : SetsToPrune(sets)) {
        const std::string failure = RemoveSet(files, std::filesystem::path(kBackupDirectory) / name);
        const std::string set = std::string(kBackupDirectory) + "/" + name;
        PrintError((failure.empty() ? Text(Message::kBackupRemovedOldSet, {set})
                                    : Text(Message::kBackupRemovedOldSetInPart, {set, failure})) +
                   "\n");
    }
    files.FlushDirectory(kBackupDirectory);
}

}  // namespace upgrade
