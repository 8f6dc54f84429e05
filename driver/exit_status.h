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
    // A database cannot be read now (another program, typically the client,
    // holds it), or another dbupgrade is running in this directory; nothing
    // was sent.
    kExitDatabaseBusy = 7,
    // A database holds a version table of a layout this tool cannot read;
    // nothing was sent to it.
    kExitUnknownVersionTable = 9,
    // The engine refused to keep a step (a begin, a progress record or a
    // commit refused, the step's transaction ended by the engine, or the disk
    // nearly full): the step was rolled back and the run stopped there.
    kExitStepRefused = 11,
};

}  // namespace upgrade
