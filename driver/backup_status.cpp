/*
 * Builds the text that lists the backup sets and says which one a bare --restore would take.
 * BackupStatusLines lists the sets, reads each one through, turns its state into words and adds
 * one line for it. The checksum pass changes the sets in place, so the closing line chooses among
 * states already corrected. A refused backup folder gives the refusal alone, and a folder without
 * sets gives an empty text.
 */
#include "driver/backup_status.h"

#include <vector>

#include "console/messages.h"
#include "console/stored_text.h"
#include "driver/backup_set.h"
#include "driver/mebibytes.h"

namespace upgrade {
namespace {

std::string StateText(const BackupSet& set) {
    switch (set.state) {
        case BackupSet::State::Sound:
            return Text(Message::kBackupStatusVerified);
        case BackupSet::State::Unverified:
            return Text(Message::kBackupStatusUnverified, {set.name});
        case BackupSet::State::Damaged:
            return Text(Message::kBackupStatusDamaged, {set.damage});
        case BackupSet::State::Incomplete:
            // Leaves the switch, because an incomplete set has two wordings: cut off while being
            // made, or without a readable record.
            break;
    }
    return Text(set.partial ? Message::kBackupStatusCutOff : Message::kBackupStatusNoRecord);
}

// A version the set's record gives, as the list shows it: "none" is the
// record's word for a database the set does not hold.
std::string VersionShown(const std::string& recorded) {
    return recorded == "none" ? Text(Message::kBackupStatusNoVersion) : EscapeStoredText(recorded);
}

}  // namespace

std::string BackupStatusLines(platform::FileSystem& files) {
    const std::string refusal = BackupDirectoryRefusal(files);
    if (!refusal.empty()) return refusal + "\n";
    std::vector<BackupSet> sets = ListSets(files);
    if (sets.empty()) return {};
    std::string lines = Text(Message::kBackupStatusHeading, {kBackupDirectory}) + "\n";
    for (BackupSet& set : sets) {
        VerifyChecksums(files, kBackupDirectory, set);
        const std::string state = StateText(set);
        std::string line;
        // Tested first, as such a set has no record and so no time, size or versions to show.
        if (set.state == BackupSet::State::Incomplete) {
            line = Text(Message::kBackupStatusIncomplete, {set.name, state});
        } else if (set.beforeRestore) {
            // The time is escaped because ParseSetRecord takes it from backup.txt as it stands;
            // the folder's name has already passed the shape check of ListSets.
            line = Text(Message::kBackupStatusBeforeRestore,
                        {set.name, EscapeStoredText(set.record.localTime), Mebibytes(set.size), state});
        } else {
            line = Text(Message::kBackupStatusOfRun,
                        {set.name, EscapeStoredText(set.record.localTime), Mebibytes(set.size),
                         VersionShown(set.record.mainVersion), VersionShown(set.record.arbitrageVersion), state});
        }
        lines += "  " + line + "\n";
    }
    // Has to follow the loop: a newest set whose checksum differs is Damaged by now and is passed
    // over for an older one.
    const BackupSet* newest = NewestRunBackup(sets);
    lines += (newest != nullptr ? Text(Message::kBackupStatusRestoreTakes, {newest->name})
                                : Text(Message::kBackupStatusRestoreFindsNone)) +
             "\n";
    return lines;
}

}  // namespace upgrade
