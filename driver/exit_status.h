// The tool's exit statuses, as the usage and README list them.
#pragma once

namespace upgrade {

enum ExitStatus : int {
    // The run went through; statements that failed were reported and passed over.
    kExitDone = 0,
    // --status: a database file is missing or could not be opened or queried.
    kExitDatabaseUnreadable = 1,
    // The library cannot be loaded or lacks its factory.
    kExitLibraryNotBound = 2,
    // The library's factory gave no connection.
    kExitNoConnection = 3,
    // The command line is neither start versions nor one option.
    kExitUsageError = 4,
    // An upgrade run may not write a database file or create the engine's
    // journal beside it; nothing was sent.
    kExitNoWriteAccess = 5,
    // There is no main database in the working directory (the tool was
    // started elsewhere); nothing was created or sent.
    kExitNoMainDatabase = 6,
    // A database cannot be read now (another program, typically the client,
    // holds it), or another dbupgrade is running in this directory, or the
    // lock file is not one the tool trusts; nothing was sent.
    kExitDatabaseBusy = 7,
    // The volume of the databases has too little room for what the run may
    // write; nothing was sent.
    kExitNoRoom = 8,
    // A database holds a version table of a layout this tool cannot read, or
    // the engine's quick check found a file damaged; nothing was sent to it.
    kExitUnknownVersionTable = 9,
    // The backup before the first write could not be made and verified, or
    // --restore found no complete backup to put back; nothing was sent.
    kExitBackupFailed = 10,
    // The engine refused to keep a step (a begin, a progress record or a
    // commit refused, the step's transaction ended by the engine, or the disk
    // nearly full): the step was rolled back and the run stopped there.
    kExitStepRefused = 11,
    // The run went through, but the layout the release expects is not all
    // there, a final version was not stored, or the schema could not be read.
    kExitIncomplete = 12,
};

}  // namespace upgrade
