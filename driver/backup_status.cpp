#include "driver/backup_status.h"

#include <vector>

#include "console/stored_text.h"
#include "driver/backup_set.h"
#include "driver/mebibytes.h"

namespace upgrade {
namespace {

std::string StateText(const BackupSet& set) {
    switch (set.state) {
        case BackupSet::State::Sound:
            return "verified";
        case BackupSet::State::Unverified:
            return "unverified (made before checksums were recorded; dbupgrade --restore " + set.name +
                   " puts it back)";
        case BackupSet::State::Damaged:
            return "DAMAGED: " + set.damage + "; --restore does not take it";
        case BackupSet::State::Incomplete:
            break;
    }
    return set.partial ? "not complete (cut off while being made)" : "not complete (no readable backup.txt)";
}

}  // namespace

std::string BackupStatusLines(platform::FileSystem& files) {
    const std::string refusal = BackupDirectoryRefusal(files);
    if (!refusal.empty()) return refusal + "\n";
    std::vector<BackupSet> sets = ListSets(files);
    if (sets.empty()) return {};
    std::string lines = std::string("backups in ") + kBackupDirectory + ":\n";
    for (BackupSet& set : sets) {
        VerifyChecksums(files, kBackupDirectory, set);
        lines += "  " + set.name + ": ";
        if (set.state != BackupSet::State::Incomplete) {
            lines += EscapeStoredText(set.record.localTime) + ", " + Mebibytes(set.size) +
                     (set.beforeRestore ? ", the files before a restore"
                                        : ", versions " + EscapeStoredText(set.record.mainVersion) + " and " +
                                              EscapeStoredText(set.record.arbitrageVersion)) +
                     ", ";
        }
        lines += StateText(set) + "\n";
    }
    const BackupSet* newest = NewestRunBackup(sets);
    lines += newest != nullptr ? "dbupgrade --restore takes " + newest->name + "\n"
                               : "dbupgrade --restore finds no verified backup to take\n";
    return lines;
}

}  // namespace upgrade
