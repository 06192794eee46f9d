/*
 * Packs, unpacks and lists archives by running the external 7z program. Creating and extracting
 * return an operation object that the caller polls or waits on, and a failure to start comes back
 * as an operation that has already ended. Extracting first lists the archive and waits for that
 * listing, checks every member, and only then starts the unpacking run. After a successful
 * unpacking the destination folder is walked again for links, which can still turn the result into
 * a failure.
 */
#include "platform/archive/7zArchiver.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/archive/ArchiveListing.h"
#include "platform/process/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

// The listing of a very large archive is a few hundred bytes per member; more than this is no
// listing of a backup.
constexpr std::uintmax_t kMaxListingBytes = 256u * 1024 * 1024;

// The file type is tested as well, because a folder can also pass the X_OK test. A symbolic link
// to an executable file counts, since both calls follow links.
bool IsExecutableFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// Works on the text of the path, so the file need not exist yet: in "/srv", "out/../b.7z" becomes
// "/srv/b.7z". If the current folder cannot be determined, the path comes back unchanged.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// One run of the program, its status in the archiver's terms.
class C7zRun : public IArchiveOperation {
public:
    // A run that ended before it started: refused or not startable.
    C7zRun(int status, std::string error) : m_status(status), m_error(std::move(error)) {}
    // Takes a runner that has already been started; only this constructor leaves the operation
    // open.
    C7zRun(std::unique_ptr<CProcessRunner> runner, std::string checkedFolder)
        : m_runner(std::move(runner)), m_checkedFolder(std::move(checkedFolder)) {
        m_status = kArchiveNotStarted;
        m_ended = false;
    }

    bool Poll() override {
        // A refused run has no runner, so the ended flag must be tested before the pointer is
        // used. The same flag makes the closing step run only once, however often the caller polls
        // or waits.
        if (!m_ended && m_runner->Poll())
            End();
        return m_ended;
    }
    void Wait() override {
        if (m_ended)
            return;
        m_runner->Wait();
        End();
    }
    int Status() const override { return m_status; }
    const std::string& Error() const override { return m_error; }

private:
    void End() {
        m_ended = true;
        if (m_runner->GetState() == CProcessRunner::State::kExited) {
            m_status = m_runner->ExitCode();
            if (m_status != kArchiveOk)
                m_error = "7z ended with exit status " + std::to_string(m_status);
        } else {
            // A program ended by a signal has no exit status of its own, so it is reported as a
            // fatal failure.
            m_status = kArchiveFatal;
            m_error = "7z ended by signal " + std::to_string(m_runner->Signal());
        }
        // A warning counts as success, so its files are checked too. Create passes no folder and
        // skips the check.
        if (IsArchiveSuccess(m_status) && !m_checkedFolder.empty())
            CheckNoLinks();
    }

    // The listing was checked before unpacking; what was written is checked again, so that a
    // link the listing did not show is never left behind to be followed later.
    void CheckNoLinks() {
        std::error_code ec;
        // Without the option to follow directory links, the walk does not leave the folder through
        // a link it meets.
        for (fs::recursive_directory_iterator it(m_checkedFolder, fs::directory_options::none, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_symlink(ec)) {
                m_status = kArchiveFatal;
                m_error = "the archive held a link: " + it->path().string();
                // Removing a symbolic link deletes the link itself and leaves its target alone.
                fs::remove(it->path(), ec);
                return;
            }
        }
        // A walk that broke off proves nothing about the remaining files, so it counts as a
        // failure.
        if (ec) {
            m_status = kArchiveFatal;
            m_error = "the unpacked files cannot be checked: " + ec.message();
        }
    }

    // Null for a run that was refused or could not start.
    std::unique_ptr<CProcessRunner> m_runner;
    std::string m_checkedFolder;
    int m_status = kArchiveNotStarted;
    std::string m_error;
    bool m_ended = true;
};

// Never returns null: a missing program or a failed start gives an ended operation with its
// reason, so callers need only one way of handling errors.
std::unique_ptr<IArchiveOperation> StartRun(const std::string& program,
                                            const std::vector<std::string>& arguments,
                                            const std::string& workingDirectory,
                                            const std::string& checkedFolder) {
    if (program.empty())
        return std::make_unique<C7zRun>(kArchiveNotStarted, "no 7z program");
    auto runner = std::make_unique<CProcessRunner>();
    if (!runner->Start(program, arguments, workingDirectory))
        return std::make_unique<C7zRun>(kArchiveNotStarted, runner->Error());
    return std::make_unique<C7zRun>(std::move(runner), checkedFolder);
}

}  // namespace

C7zArchiver::C7zArchiver(std::string programPath) : m_programPath(std::move(programPath)) {}

// A configured path that cannot be executed gives an empty result, with no fallback to PATH. The
// search is made anew on each call, so a program installed later is found without a new archiver
// object.
std::string C7zArchiver::ProgramPath() const {
    if (!m_programPath.empty())
        return IsExecutableFile(m_programPath) ? m_programPath : "";
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry, as between the colons in "/usr/bin::/bin", traditionally means the
        // current folder; it is skipped here.
        if (folder.empty())
            continue;
        const std::string candidate = (fs::path(folder) / "7z").string();
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

bool C7zArchiver::IsAvailable() const {
    return !ProgramPath().empty();
}

std::unique_ptr<IArchiveOperation> C7zArchiver::Create(const std::string& archive,
                                                       const std::string& baseDir,
                                                       const std::vector<std::string>& entries,
                                                       const std::vector<std::string>& excludes) {
    // -ssw: files that the server still holds open for writing are packed all the same.
    std::vector<std::string> arguments = {"a", "-ssw", "-t7z", "-y"};
    // Switches must come before the "--". With the exclude "log" and the entry "cfg", the
    // arguments end in -x!log, --, the archive's path and cfg.
    for (const std::string& exclude : excludes)
        arguments.push_back("-x!" + exclude);
    arguments.push_back("--");
    // The program runs in the base folder, so the archive's path must not depend on ours.
    arguments.push_back(Absolute(archive));
    // The entries stay relative: the program resolves them in the base folder and stores them
    // under these names.
    arguments.insert(arguments.end(), entries.begin(), entries.end());
    return StartRun(ProgramPath(), arguments, baseDir, {});
}

std::unique_ptr<IArchiveOperation> C7zArchiver::Extract(const std::string& archive,
                                                        const std::string& destDir,
                                                        const std::vector<std::string>& excludes) {
    const std::string program = ProgramPath();
    if (program.empty())
        return std::make_unique<C7zRun>(kArchiveNotStarted, "no 7z program");
    std::vector<ArchiveMember> members;
    std::string error;
    // This call blocks until the listing run has ended; only the unpacking itself runs in the
    // background.
    if (!List(archive, members, error))
        return std::make_unique<C7zRun>(kArchiveFatal, error);
    // All members are checked before the unpacking starts, and the excludes play no part: a
    // refused path or a link stops the extraction even if it would have been left out.
    for (const ArchiveMember& member : members) {
        if (!CArchiveListing::IsSafeMemberPath(member.path))
            return std::make_unique<C7zRun>(
                kArchiveFatal, "the archive holds a path outside its folder: " + member.path);
        if (member.isLink)
            return std::make_unique<C7zRun>(kArchiveFatal,
                                            "the archive holds a link: " + member.path);
    }
    // The switch and its folder form one argument, such as "-o/srv/restore", so blanks in the
    // folder's name need no quoting.
    std::vector<std::string> arguments = {"x", "-y", "-o" + Absolute(destDir)};
    for (const std::string& exclude : excludes)
        arguments.push_back("-x!" + exclude);
    arguments.push_back("--");
    arguments.push_back(Absolute(archive));
    return StartRun(program, arguments, {}, Absolute(destDir));
}

bool C7zArchiver::List(const std::string& archive, std::vector<ArchiveMember>& members,
                       std::string& error) {
    members.clear();
    const std::string program = ProgramPath();
    if (program.empty()) {
        error = "no 7z program";
        return false;
    }
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec)) {
        error = "no archive file: " + archive;
        return false;
    }
    // The listing goes to a file of our own, read back once the program has ended.
    std::string listingPath = (fs::temp_directory_path(ec) / "tramox-listing-XXXXXX").string();
    // mkstemp creates the file and writes the chosen name over the X's in place. The descriptor is
    // closed at once, because the runner is given the path.
    const int fd = mkstemp(listingPath.data());
    if (fd < 0) {
        error = "no temporary file for the listing";
        return false;
    }
    close(fd);
    // Deletes the listing on every way out. It is declared before the runner and the input stream,
    // so it is destroyed after them, once the file is closed again.
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } remove{listingPath};
    CProcessRunner runner;
    runner.SetOutputFile(listingPath);
    if (!runner.Start(program, {"l", "-slt", "--", Absolute(archive)})) {
        error = runner.Error();
        return false;
    }
    runner.Wait();
    // Stricter than for packing: a warning is refused too, because a listing with gaps could hide
    // a member from the checks in Extract.
    if (runner.GetState() != CProcessRunner::State::kExited || runner.ExitCode() != kArchiveOk) {
        error =
            "7z cannot list the archive (exit status " + std::to_string(runner.ExitCode()) + ")";
        return false;
    }
    // The size is tested before the text is read into memory. On an error file_size returns the
    // largest value, so a failed query also ends here.
    if (fs::file_size(listingPath, ec) > kMaxListingBytes || ec) {
        error = "the archive's listing is too long";
        return false;
    }
    std::ifstream in(listingPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return CArchiveListing::Parse(text.str(), members, error);
}
