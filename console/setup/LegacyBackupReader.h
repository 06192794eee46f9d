#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CVxLogWriter;

// The single-file backups of older versions: ".tqf" (a header and a zlib payload of files for the
// staging folder, Points, Tracks and Print) and ".backup"/".kvb" (one zlib stream of the server's
// data files). A file is read and checked whole before anything is written: a damaged or
// truncated file, a decompressed size beyond the cap, or an entry whose path would leave its
// folder refuses the file. Nothing here talks to the server; the wizard hands the staging folder
// over afterwards.
class CLegacyBackupReader {
public:
    enum class Kind { kTqf, kBackup, kKvb };
    enum class Result { kOk, kCannotOpen, kNewerVersion, kDamaged };

    // The version word of this console: a .tqf file of a later version is refused.
    static constexpr uint32_t kOwnVersion = 0x05090000;
    // The decompressed data may be at most this many times as long as the file, and never more
    // than kMaxInflatedBytes.
    static constexpr uint64_t kMaxInflateRatio = 64;
    static constexpr uint64_t kMaxInflatedBytes = 2ull * 1024 * 1024 * 1024;

    struct Options {
        bool restoreEvents = true;  // the server's data files (staging folder)
        bool restorePrint = false;  // print templates
    };

    // One file to write: its path below the working folder, with '/' between folders.
    struct Entry {
        std::string path;
        std::string content;
    };

    // The kind by the file's extension, compared without case: ".kvb", ".backup", else ".tqf".
    static Kind KindOfPath(std::string_view path);

    // Reads the file's bytes into the entries to write, filtered by the options. kDamaged and
    // kNewerVersion leave `entries` empty.
    static Result Parse(Kind kind, std::string_view bytes, const Options& options,
                        std::vector<Entry>& entries, std::string& error);

    // Reads `file` and writes its entries below `workingFolder` (folders made as needed).
    // `written` counts the files written; one that cannot be written is skipped and logged.
    static Result Restore(Kind kind, const std::string& file, const std::string& workingFolder,
                          const Options& options, size_t& written, std::string& error,
                          CVxLogWriter* log = nullptr);

    // A .tqf entry's path as stored (backslashes, "Documents" for "Print") made into a path below
    // the working folder: the first folder one of Data\RestoreBackup, Points, Tracks, Print (any
    // case), no "..", no absolute path or drive. False when the path is not such a path.
    static bool NormaliseTqfPath(std::string_view stored, std::string& path);
    // A .backup/.kvb entry's name: one data file name of the staging folder. False otherwise.
    static bool IsStagingFileName(std::string_view name);
};
