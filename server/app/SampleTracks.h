#pragma once

#include <string>

// The sample track configurations the server ships (the Tracks folder beside its program) are
// copied into a data folder that has no Tracks folder yet, so that a fresh server offers the
// consoles standard configurations through its file server. A Tracks folder that exists, empty
// or not, is the operator's and is never touched; so a data folder gets the samples once.
//
// The files go to a folder of their own beside Tracks first, which is renamed to Tracks when all
// are there: a server stopped half way leaves no half-filled Tracks folder that would never be
// completed. Called at start-up, while the server holds its data folder's lock.
class CSampleTracks {
public:
    enum class Result {
        kCopied,     // the data folder's Tracks folder was made from the samples
        kKept,       // it existed already and was left as it was
        kNoSamples,  // the program folder has no Tracks folder
        kFailed,     // a file could not be copied or the folder not renamed; see the text
    };

    static constexpr const char* kFolderName = "Tracks";

    // Both folders are paths of this system. The text says what was done, for the log.
    static Result Install(const std::string& programFolder, const std::string& dataFolder,
                          std::string& text);
};
