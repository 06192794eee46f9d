/*
 * Answers requests to list, fetch, store and delete files below the folder that m_root stands for.
 * The handlers share one path: read the request, let m_root resolve folder and name, refuse what
 * it does not allow, then touch the disk and reply under the id of the request. A request that
 * cannot be read is logged and gets no reply. Other failures of get, put and delete return a
 * FileAnswer with flag 0 and a text, while a refused listing returns an empty list. Nothing is
 * kept between requests except m_root, so they may come in any order.
 */
#include "server/app/WebFileManager.h"

#include "core/comm/CommMessages.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/FileHandle.h"
#include "core/foundation/Package.h"
#include "core/kernel/Message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

using namespace FileServerMessageIds;

namespace {

constexpr size_t kPieceBytes = 4096;
// Seconds from 1601 (the file times of the answers) to 1970.
constexpr uint64_t kFileTimeEpochSeconds = 11644473600ull;

// The low 32 bits of the last write in 100 ns units since 1601.
uint32_t FileTimeLow(const struct stat& info) {
    const uint64_t ticks =
        (static_cast<uint64_t>(info.st_mtim.tv_sec) + kFileTimeEpochSeconds) * 10'000'000ull +
        static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
    // The cut value wraps after 2^32 ticks, about 429 seconds, so it can show that a file changed
    // but not which of two files is newer.
    return static_cast<uint32_t>(ticks);
}

// Allocates the whole size up front, so the caller must limit it first, as OnGetFile does. A file
// of 10000 bytes is asked for in pieces of 4096, 4096 and 1808. Bytes added to the file after its
// size was taken are not read.
bool ReadWhole(int fd, uint64_t size, std::vector<uint8_t>& content) {
    content.resize(size);
    size_t done = 0;
    while (done < content.size()) {
        const size_t piece = std::min(kPieceBytes, content.size() - done);
        const ssize_t n = read(fd, content.data() + done, piece);
        // A signal interrupted the call before it gave any bytes, so the same piece is asked for
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A file that shrank while it was read is sent as far as it was read.
            content.resize(done);
            // Zero is the end of the file and counts as success; a negative result is a read error
            // and makes the caller drop the content.
            return n == 0;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

CWebFileManager::CWebFileManager()
    : m_root(CPackage::Current() != nullptr ? CPackage::Current()->GetPath(1) : std::string()) {}

CWebFileManager::CWebFileManager(const std::filesystem::path& root) : m_root(root) {}

CWebFileManager::~CWebFileManager() = default;

ModuleDefinition GetFileServerModuleInfo() {
    ModuleDefinition definition;
    definition.moduleId = CWebFileManager::kModuleId;
    definition.name = CWebFileManager::kModuleName;
    definition.factory = [] { return std::make_unique<CWebFileManager>(); };
    return definition;
}

std::unique_ptr<CMessage> CWebFileManager::HandleMessage(CMessage& message) {
    message.Rewind();
    switch (message.GetId()) {
        case FS_ListFiles:
            return OnListFolder(message);
        case FS_GetFile:
            return OnGetFile(message);
        case FS_PutFile:
            return OnPutFile(message);
        case FS_DeleteFile:
            return OnDeleteFile(message);
        default:
            ReportUnhandledMessage(message);
            return nullptr;
    }
}

void CWebFileManager::NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) {}

// The answer repeats the id and the number of the request, so the sender can match it to what it
// asked. Flag 0 sets it apart from the flag 1 of a successful put or delete.
std::unique_ptr<CMessage> CWebFileManager::Failure(const CMessage& request, uint32_t number,
                                                   const std::string& text) {
    FileAnswer answer;
    answer.request = number;
    answer.flag = 0;
    answer.text = text;
    auto reply = std::make_unique<CMessage>(request.GetId(), request);
    answer.WriteTo(*reply);
    return reply;
}

void CWebFileManager::LogRefusal(const CMessage& request, const std::string& name,
                                 const std::string& why) {
    char head[96];
    std::snprintf(head, sizeof head, "Refused file request 0x%04X from process %u: ",
                  static_cast<unsigned>(request.GetId()),
                  static_cast<unsigned>(request.GetSourceProcess()));
    // The name and the reason are joined on outside the fixed buffer, so a long name is not cut;
    // the head itself takes at most 53 characters.
    WriteLog("fileaccess", head + why + " ('" + name + "')", 10, 0);
}

void CWebFileManager::LogMalformed(const CMessage& request) {
    char text[96];
    std::snprintf(text, sizeof text, "Malformed file request 0x%04X from process %u refused",
                  static_cast<unsigned>(request.GetId()),
                  static_cast<unsigned>(request.GetSourceProcess()));
    WriteLog("fileaccess", text, 10, 0);
}

std::unique_ptr<CMessage> CWebFileManager::OnListFolder(CMessage& message) {
    FileRequest request;
    if (!request.ReadFrom(message)) {
        LogMalformed(message);
        return nullptr;
    }
    FileListReply answer;
    answer.request = request.request;
    const CFileServerRoot::Resolved folder = m_root.Resolve(request.folder, request.name);
    // A refused folder still gets a normal FS_ListFiles reply, just without entries; the reason
    // appears only in the log.
    if (!folder.allowed) {
        LogRefusal(message, request.name, folder.refusal);
    } else {
        // Entries at the first level carry 0xFFFFFFFF as their parent, in place of an index.
        // Reserved names are hidden only when the root itself is listed, which an empty relative
        // path shows.
        ListFolder(folder.path, request.name, 0xFFFFFFFF, 0, folder.relative.empty(),
                   answer.entries);
    }
    auto reply = std::make_unique<CMessage>(FS_ListFiles, message);
    answer.WriteTo(*reply);
    return reply;
}

// Adds a folder before its contents, so a parent's index is always lower than those of its
// children. If folder A with file b in it is met before file c, A gets index 0, b index 1 with
// parent 0, and c index 2 with parent 0xFFFFFFFF. The order within a folder is whatever the
// directory iterator gives.
void CWebFileManager::ListFolder(const std::filesystem::path& folder, const std::string& relative,
                                 uint32_t parent, int32_t depth, bool top,
                                 std::vector<FileListEntry>& entries) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // A folder that does not exist or cannot be searched lists nothing.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (top && CFileServerRoot::IsReservedTopFolder(name)) {
            continue;
        }
        struct stat own {};
        // Looks at the entry itself without following a link, since a link needs the extra test
        // below. An entry that vanished in the meantime is passed over.
        if (lstat(path.c_str(), &own) != 0) {
            continue;
        }
        struct stat info = own;
        const bool link = S_ISLNK(own.st_mode);
        // For a link that stays inside, stat replaces info with the target's data, so the list
        // shows the kind, size and time of the target under the name of the link.
        if (link && (!m_root.IsServed(path) || stat(path.c_str(), &info) != 0)) {
            continue;  // a link out of the folder, or to nothing
        }
        FileListEntry entry;
        // The index is the position in the list shared by all levels, so it must be taken before
        // the push.
        entry.index = static_cast<uint32_t>(entries.size());
        entry.parent = parent;
        entry.name = name;
        entry.path = relative;
        entry.depth = depth;
        entry.folder = S_ISDIR(info.st_mode) ? 1 : 0;
        entry.size = static_cast<uint32_t>(info.st_size);
        entry.time = FileTimeLow(info);
        entries.push_back(entry);
        // Linked folders are shown but not entered: a link may lead back up and never end.
        if (entry.folder == 1 && !link && depth + 1 < kMaxListDepth) {
            std::string child = relative;
            // The separator is left out when relative is empty, so paths never begin with a
            // backslash: Sub inside Web becomes Web\Sub.
            if (!child.empty()) {
                child += '\\';
            }
            child += name;
            ListFolder(path, child, entry.index, depth + 1, false, entries);
        }
    }
}

std::unique_ptr<CMessage> CWebFileManager::OnGetFile(CMessage& message) {
    FileRequest request;
    if (!request.ReadFrom(message)) {
        LogMalformed(message);
        return nullptr;
    }
    const CFileServerRoot::Resolved file = m_root.Resolve(request.folder, request.name);
    if (!file.allowed) {
        LogRefusal(message, request.name, file.refusal);
        return Failure(message, request.request, "Access denied:\r\n" + request.name);
    }
    CFileHandle fd(open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // The tests use the open descriptor, so they hold for the very file that is read even if the
    // path is replaced meanwhile. A folder can be opened read-only as well, hence the test for a
    // regular file.
    if (!fd.IsValid() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        WriteLog("filenotfound", "Cannot find file: " + file.text, 100, 0);
        return Failure(message, request.request, "Cannot find file:\r\n" + file.text);
    }
    // Has to come before ReadWhole, which reserves memory for the full size.
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
        LogRefusal(message, request.name, "the file is larger than 64 MiB");
        return Failure(message, request.request, "File too large:\r\n" + file.text);
    }
    FileContentReply answer;
    answer.request = request.request;
    answer.name = request.name;
    if (!ReadWhole(fd.Get(), static_cast<uint64_t>(info.st_size), answer.content)) {
        return Failure(message, request.request, "Unable to read file:\r\n" + file.text);
    }
    auto reply = std::make_unique<CMessage>(FS_GetFile, message);
    answer.WriteTo(*reply);
    return reply;
}

std::unique_ptr<CMessage> CWebFileManager::OnPutFile(CMessage& message) {
    FilePutHeader request;
    if (!request.ReadFrom(message)) {
        LogMalformed(message);
        return nullptr;
    }
    // The content's length decides before its bytes are taken.
    const uint32_t start = message.GetPosition();
    uint32_t length = 0;
    // Reads the length alone to judge it. The position is set back to start later because
    // GetByteVector reads the length again itself. A refused or oversized upload is thus turned
    // away before memory is taken for its content.
    if (message.GetUInt32(length).Failed()) {
        LogMalformed(message);
        return nullptr;
    }
    const CFileServerRoot::Resolved file = m_root.Resolve(request.folder, request.name);
    if (!file.allowed) {
        LogRefusal(message, request.name, file.refusal);
        return Failure(message, request.request, "Access denied:\r\n" + request.name);
    }
    if (length > kMaxFileBytes) {
        LogRefusal(message, request.name, "the content is larger than 64 MiB");
        return Failure(message, request.request, "File too large:\r\n" + file.text);
    }
    message.SetPosition(start);
    std::vector<uint8_t> content;
    if (message.GetByteVector(content).Failed()) {
        LogMalformed(message);
        return nullptr;
    }
    std::error_code error;
    // The status is that of the path itself, not of a link's target, so a link that leads nowhere
    // also counts as an existing file and needs the overwrite flag.
    if (std::filesystem::exists(std::filesystem::symlink_status(file.path, error)) &&
        request.overwrite == 0) {
        return Failure(message, request.request, "File already exists:\r\n" + file.text);
    }
    // Missing folders on the way are not made: the store then fails to open.
    CAtomicFileWriter writer;
    if (!writer.Open(file.path)) {
        return Failure(message, request.request, "Unable to open file:\r\n" + file.text);
    }
    bool written = true;
    // The loop stops at the first piece that fails. Empty content skips it altogether and goes
    // straight to Commit.
    for (size_t done = 0; written && done < content.size(); done += kPieceBytes) {
        written = writer.Write(content.data() + done, std::min(kPieceBytes, content.size() - done));
    }
    // After a failed write Commit is not tried, and the writer is abandoned whichever of the two
    // steps failed.
    if (!written || !writer.Commit()) {
        writer.Abandon();
        WriteLog("filewrite", "Unable to write file: " + file.text, 10, 0);
        return Failure(message, request.request, "Unable to write file:\r\n" + file.text);
    }
    FileAnswer answer;
    answer.request = request.request;
    answer.flag = 1;
    answer.text = request.name;
    auto reply = std::make_unique<CMessage>(FS_PutFile, message);
    answer.WriteTo(*reply);
    return reply;
}

std::unique_ptr<CMessage> CWebFileManager::OnDeleteFile(CMessage& message) {
    FileRequest request;
    if (!request.ReadFrom(message)) {
        LogMalformed(message);
        return nullptr;
    }
    const CFileServerRoot::Resolved file = m_root.Resolve(request.folder, request.name);
    if (!file.allowed) {
        LogRefusal(message, request.name, file.refusal);
        return Failure(message, request.request, "Access denied:\r\n" + request.name);
    }
    std::error_code error;
    // A link that leads nowhere is found here as well, and unlink then removes the link, never its
    // target.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file.path, error))) {
        return Failure(message, request.request, "Cannot find file:\r\n" + file.text);
    }
    // Files only: a folder is not a file to delete.
    if (unlink(file.path.c_str()) != 0) {
        return Failure(message, request.request, "Unable to delete file:\r\n" + file.text);
    }
    FileAnswer answer;
    answer.request = request.request;
    answer.flag = 1;
    // Answers with the resolved text, whereas OnPutFile sends back the name as it was requested.
    answer.text = file.text;
    auto reply = std::make_unique<CMessage>(FS_DeleteFile, message);
    answer.WriteTo(*reply);
    return reply;
}
