#include "driver/exit_status.h"

namespace upgrade {
namespace {

constexpr ExitStatusMeaning kMeanings[] = {
    {kExitDone, "done; statements that failed were reported and passed over", "nothing"},
    {kExitDatabaseUnreadable, "--status: a database file is missing or cannot be opened or queried",
     "run it in the client's directory, with the client closed"},
    {kExitLibraryNotBound, "the library cannot be loaded or lacks CreateVemraDB (the line says why)",
     "use the program of the library's bitness, beside the client's library"},
    {kExitNoConnection, "the library gave no connection", "keep dbupgrade.log for support"},
    {kExitUsageError, "usage error", "see the usage"},
    {kExitNoWriteAccess,
     "no write access to a database file or its directory, or a database file that is a link the tool does not "
     "follow; nothing was sent",
     "run as administrator, or give the rights"},
    {kExitNoMainDatabase, "no vemradb.dat in the working directory; nothing was created or sent",
     "run dbupgrade in the client's directory"},
    {kExitDatabaseHeld, "a database file is open in another program, typically the client; nothing was changed",
     "close the client, then run again"},
    {kExitVersionTableHeld,
     "a database's version table cannot be read now (another program may hold it, or the file is damaged); "
     "nothing was changed",
     "close the client, then run again; if it says so again, keep the file for support"},
    {kExitRunLockHeld,
     "another dbupgrade is running in this directory, or dbupgrade.lock is not a file the tool trusts; nothing "
     "was changed",
     "wait for the other run, or move a distrusted dbupgrade.lock away, then run again"},
    {kExitNoRoom, "too little room on the volume of the databases (the line says how much); nothing was changed",
     "free space, then run again"},
    {kExitDatabaseDamaged, "the engine's quick check found a database file damaged; nothing was sent",
     "keep the file for support"},
    {kExitUnknownVersionTable, "a database holds a version table this tool cannot read; nothing was sent",
     "keep the file for support"},
    {kExitForeignDatabase, "vemradb.dat holds none of the client's tables, so it is not the client's file; "
                           "nothing was sent",
     "run dbupgrade in the client's directory"},
    {kExitBackupFailed, "the backup before the first write could not be made (the line says why); nothing was sent",
     "free space or give the rights in the working directory, then run again"},
    {kExitNoBackupToRestore, "--restore found no verified backup, not the one named, or a damaged one; nothing was "
                             "changed",
     "name a backup that dbupgrade --status lists as verified"},
    {kExitNameInTheWay, "a name in the tool's way was not left by it (a link, another user's file); nothing was "
                        "changed",
     "move the named file away, then run again"},
    {kExitRestoreNotFinished, "a restore could not be finished; its record stays, and the line says where the files "
                              "are",
     "run dbupgrade --restore again to finish it"},
    {kExitStepRefused,
     "the engine refused to keep a step (a full disk, another program); the step was rolled back and nothing was "
     "sent after it",
     "free space or close the client, then run again: it continues with that step"},
    {kExitIncomplete, "the run went through, but the upgrade is incomplete (the last lines say what is missing)",
     "run dbupgrade --status to see what is missing; keep dbupgrade.log for support"},
};

}  // namespace

std::span<const ExitStatusMeaning> ExitStatusMeanings() { return kMeanings; }

}  // namespace upgrade
