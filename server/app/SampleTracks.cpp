/*
 * Copies the sample track folder into the data folder once, and all or nothing. The files go into
 * a staging folder beside the target, and a final rename makes them visible under the real name,
 * so a copy that breaks off never passes for a complete folder. The result tells the outcome, and
 * the text describes it for the operator.
 */
#include "server/app/SampleTracks.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CSampleTracks::Result CSampleTracks::Install(const std::string& programFolder,
                                             const std::string& dataFolder, std::string& text) {
    const fs::path source = fs::path(programFolder) / kFolderName;
    const fs::path target = fs::path(dataFolder) / kFolderName;
    // The error-code overloads are used so that file system errors come back as results instead of
    // exceptions. symlink_status does not follow links, so even a link that leads nowhere counts
    // as present.
    std::error_code error;
    // Whatever stands there (a folder, a file, a link) is the operator's.
    if (fs::symlink_status(target, error).type() != fs::file_type::not_found) {
        text = "The track folder " + target.string() + " exists; no sample tracks were copied.";
        return Result::kKept;
    }
    if (!fs::is_directory(source, error)) {
        text = "No sample tracks beside the program (" + source.string() + ").";
        return Result::kNoSamples;
    }
    // Lies in the data folder so that the rename stays within one directory. With process id 4711
    // the name ends in ".new-4711"; a leftover of that name is removed first.
    const fs::path staging =
        fs::path(dataFolder) / (std::string(kFolderName) + ".new-" + std::to_string(getpid()));
    fs::remove_all(staging, error);
    const auto fail = [&](const std::string& what, const std::error_code& why) {
        // A separate code, because `why` refers to the outer `error`, and the cleanup would
        // overwrite it before its message is read.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        text = "The sample tracks could not be copied into " + target.string() + ": " + what +
               ": " + why.message() + ".";
        return Result::kFailed;
    };
    // Also false when something of that name is still there.
    if (!fs::create_directory(staging, error)) {
        return fail("the folder " + staging.string() + " cannot be made", error);
    }
    size_t copied = 0;
    for (fs::directory_iterator entry(source, error), end; !error && entry != end;
         entry.increment(error)) {
        // Plain files only: the samples are configurations and their pictures.
        if (!entry->is_regular_file(error)) {
            continue;
        }
        if (!fs::copy_file(entry->path(), staging / entry->path().filename(), error)) {
            return fail("the file " + entry->path().string() + " cannot be copied", error);
        }
        ++copied;
    }
    // The loop also ends when reading the folder fails; without this test a partial copy would be
    // installed.
    if (error) {
        return fail("the folder " + source.string() + " cannot be read", error);
    }
    fs::rename(staging, target, error);
    if (error) {
        return fail("the folder cannot be renamed to " + target.string(), error);
    }
    text = "Copied " + std::to_string(copied) + " sample track files into " + target.string() + ".";
    return Result::kCopied;
}
