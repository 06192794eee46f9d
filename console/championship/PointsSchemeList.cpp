/*
 * Loads the schemes of a server folder and keeps them in step with it through asynchronous
 * requests. Loading runs from RequestFileList through OnFileList, which asks for each file, to
 * OnFile, which parses it. Each save, rename or delete is noted in a map under its request number,
 * and the answer handler looks that number up to learn which path it concerns. A scheme is keyed
 * by its path, so the key and the scheme's own path must change together. Changes made by an
 * answer end in Changed, which stops a running walk and tells the callback.
 */
#include "console/championship/PointsSchemeList.h"

#include "console/championship/PointsCallback.h"
#include "console/championship/PointsScheme.h"
#include "core/comm/WFComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/PointsSchemeFile.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>

namespace Championship {

namespace {

constexpr const char* kCategory = "pointsscheme";
constexpr uint8_t kLevelError = 10;
constexpr uint8_t kLevelInfo = 100;
// OnFileStored tells a name clash from other refusals by this beginning of the server's text, so
// it has to match that text exactly.
constexpr const char* kAlreadyExists = "File already exists:";

// A file of the folder itself (not of a subfolder) whose name holds ".txt" or ".xml" anywhere.
bool IsSchemeEntry(const FileListEntry& entry) {
    // The search is case-sensitive and not tied to the end of the name: "a.xml.bak" passes,
    // "A.XML" does not.
    return entry.folder == 0 && entry.depth == 0 &&
           (entry.name.find(".txt") != std::string::npos ||
            entry.name.find(".xml") != std::string::npos);
}

}  // namespace

CPointsSchemeList::CPointsSchemeList(CWFComm& comm, CVxLogWriter& log, CPointsCallback* callback)
    : m_comm(comm), m_log(log), m_callback(callback) {}

CPointsSchemeList::~CPointsSchemeList() = default;

bool CPointsSchemeList::RequestFileList() {
    return m_comm.RequestFileList(kDataFolder, kFolderName, this) >= 0;
}

void CPointsSchemeList::OnFileList(int32_t, const std::vector<FileListEntry>& entries) {
    bool requested = false;
    for (const FileListEntry& entry : entries) {
        if (!IsSchemeEntry(entry)) {
            continue;
        }
        const std::string path = std::string(kFolderName) + "\\" + entry.name;
        const int32_t request = m_comm.RequestFile(kDataFolder, path, this);
        // A negative number means the request was not sent, so no answer will come and the file
        // must not be waited for.
        if (request >= 0) {
            m_fileRequests[request] = path;
            m_lastRequest = request;
            requested = true;
        }
    }
    // With nothing to wait for, the owner would otherwise wait for ever.
    if (!requested) {
        Loaded();
    }
}

void CPointsSchemeList::OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                               const std::string& text) {
    const auto asked = m_fileRequests.find(request);
    // The number of an unknown request gives no path, so the answer's text stands in for it.
    const std::string path = asked != m_fileRequests.end() ? asked->second : text;
    if (asked != m_fileRequests.end()) {
        m_fileRequests.erase(asked);
    }
    if (found != 1) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " could not be read: " + text,
                       kLevelError, 0);
    } else {
        // The text ends at the first zero byte, or at the end of the content if there is none: the
        // five bytes "<a/>" and a zero give four characters.
        const std::string schemeText(content.begin(),
                                     std::find(content.begin(), content.end(), uint8_t{0}));
        if (!CPointsSchemeFile::IsSchemeText(schemeText)) {
            // Not listed, so that nothing the console writes can take its place unasked.
            m_log.WriteLog(kCategory,
                           "Points scheme " + path + " refused: its text is no points scheme",
                           kLevelError, 0);
        } else {
            auto scheme = std::make_unique<CPointsScheme>();
            // Skipped elements are only logged; the scheme is listed with whatever could be read.
            for (const std::string& line : scheme->ReadXml(path, schemeText)) {
                m_log.WriteLog(kCategory, path + ": " + line, kLevelError, 0);
            }
            scheme->SetOnServer(true);
            // A scheme already held under this path is destroyed here, and pointers to it end with
            // it. The walk stops because the list has changed.
            m_schemes[path] = std::move(scheme);
            m_walking = false;
        }
    }
    // Loading counts as finished at the answer to the last request made, whether that file was
    // readable or not. This relies on the answers coming in the order of the requests.
    if (request == m_lastRequest) {
        Loaded();
    }
}

void CPointsSchemeList::OnFileStored(int32_t request, int32_t success, const std::string& text) {
    if (const auto rename = m_renames.find(request); rename != m_renames.end()) {
        // Copied, not referenced, because the erase on the next line destroys the entry.
        const auto [oldPath, name] = rename->second;
        m_renames.erase(rename);
        if (success == 1) {
            RenameStored(oldPath, name);
        } else {
            ShowRefusedSave(PathOf(name), text);
        }
        return;
    }
    const auto put = m_puts.find(request);
    // Not a store this list is waiting for.
    if (put == m_puts.end()) {
        return;
    }
    const std::string path = put->second;
    m_puts.erase(put);
    const auto held = m_schemes.find(path);
    // Null when the list holds nothing under the path, as can happen after WriteSchemeFile, which
    // takes a path of the caller's choice.
    CPointsScheme* scheme = held != m_schemes.end() ? held->second.get() : nullptr;
    if (success == 1) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " saved", kLevelInfo, 0);
        if (scheme != nullptr) {
            scheme->SetOnServer(true);
        }
        Changed();
        return;
    }
    // The rfind from position 0 tests only the beginning of the text. The question is asked only
    // for a held scheme, since the bytes for a second try are taken from it.
    if (scheme != nullptr && text.rfind(kAlreadyExists, 0) == 0) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " not saved: " + text, kLevelError, 0);
        // The second button, No, is the default, so a hasty Enter leaves the server's file as it
        // is.
        if (ZServices::MessageBox().Show(nullptr,
                                         CurrentFormat("lgMsgGeneral_Replace_Points_Scheme", text),
                                         CLanguages::CurrentText("lgTitle_Replace_Points_Scheme"),
                                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
            // The file is written afresh, so edits made since the first try go with it. This store
            // has a request number of its own and is answered here again, now with overwriting
            // allowed.
            Put(path, scheme->WriteXml(), true);
        }
        return;
    }
    ShowRefusedSave(path, text);
}

void CPointsSchemeList::RenameStored(const std::string& oldPath, const std::string& name) {
    const std::string path = PathOf(name);
    m_log.WriteLog(kCategory, "Points scheme " + oldPath + " saved as " + path, kLevelInfo, 0);
    const auto held = m_schemes.find(oldPath);
    if (held == m_schemes.end()) {
        return;
    }
    // Only the map entry is replaced, since its key is the old path. The scheme object stays the
    // same, so pointers to it remain valid across a rename.
    std::unique_ptr<CPointsScheme> scheme = std::move(held->second);
    m_schemes.erase(held);
    // Read before SetOnServer below, which would hide whether there is an old file to delete.
    const bool oldOnServer = scheme->IsOnServer();
    scheme->SetName(name);
    scheme->SetPath(path);
    scheme->SetOnServer(true);
    m_schemes[path] = std::move(scheme);
    // Deleted only now, so that a refused store never loses the scheme.
    if (oldOnServer) {
        const int32_t request = m_comm.DeleteFile(kDataFolder, oldPath, this);
        if (request >= 0) {
            // Noted so that OnFileDeleted recognises the answer. When the two paths differ, its
            // erase of the old key does not touch this scheme, which is now held under the new
            // one.
            m_deletes[request] = oldPath;
        }
    }
    Changed();
}

void CPointsSchemeList::ShowRefusedSave(const std::string& path, const std::string& text) {
    m_log.WriteLog(kCategory, "Points scheme " + path + " not saved: " + text, kLevelError, 0);
    ZServices::MessageBox().Show(nullptr, text,
                                 CLanguages::CurrentText("lgTitle_Points_Scheme_Not_Saved"),
                                 MB_OK | MB_ICONWARNING);
}

void CPointsSchemeList::OnFileDeleted(int32_t request, int32_t success, const std::string& text) {
    const auto deleted = m_deletes.find(request);
    if (deleted == m_deletes.end()) {
        return;
    }
    const std::string path = deleted->second;
    m_deletes.erase(deleted);
    if (success == 1) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " deleted", kLevelInfo, 0);
        // Destroys the scheme, so pointers handed out earlier must not be used after this. After a
        // refusal the scheme stays listed and can be deleted again.
        m_schemes.erase(path);
        Changed();
        return;
    }
    m_log.WriteLog(kCategory, "Points scheme " + path + " not deleted: " + text, kLevelError, 0);
    ZServices::MessageBox().Show(nullptr, text,
                                 CLanguages::CurrentText("lgTitle_Points_Scheme_Not_Deleted"),
                                 MB_OK | MB_ICONWARNING);
}

CPointsScheme* CPointsSchemeList::GetFirst() {
    m_walking = !m_schemes.empty();
    if (!m_walking) {
        return nullptr;
    }
    // The walk remembers a key, not an iterator, so an erased entry cannot leave it dangling.
    m_cursor = m_schemes.begin()->first;
    return m_schemes.begin()->second.get();
}

CPointsScheme* CPointsSchemeList::GetNext() {
    if (!m_walking) {
        return nullptr;
    }
    // The first path after the cursor in byte order: with A.xml, B.xml and C.xml in the folder and
    // the cursor on B.xml, this finds C.xml.
    const auto next = m_schemes.upper_bound(m_cursor);
    m_walking = next != m_schemes.end();
    if (!m_walking) {
        return nullptr;
    }
    m_cursor = next->first;
    return next->second.get();
}

CPointsScheme* CPointsSchemeList::FindByName(const std::string& name) const {
    for (const auto& [path, scheme] : m_schemes) {
        if (scheme->GetName() == name) {
            return scheme.get();
        }
    }
    return nullptr;
}

CPointsScheme* CPointsSchemeList::CreateScheme(const std::string& name) {
    const std::string validName = ValidName(name);
    if (validName.empty() || IsNameInUse(validName)) {
        return nullptr;
    }
    const std::string path = PathOf(validName);
    auto scheme = std::make_unique<CPointsScheme>();
    scheme->SetName(validName);
    scheme->SetPath(path);
    // Taken before the move, which leaves the unique_ptr empty.
    CPointsScheme* created = scheme.get();
    m_schemes[path] = std::move(scheme);
    // Only the walk ends here; the callback is not called, and the caller learns of the scheme
    // from the return value.
    m_walking = false;
    return created;
}

bool CPointsSchemeList::IsNameInUse(const std::string& name, const CPointsScheme* except) const {
    const std::string validName = ValidName(name);
    const std::string path = PathOf(validName);
    return std::any_of(m_schemes.begin(), m_schemes.end(), [&](const auto& held) {
        return held.second.get() != except &&
               (CompareNoCase(held.first, path) == 0 ||
                CompareNoCase(held.second->GetName(), name) == 0 ||
                CompareNoCase(held.second->GetName(), validName) == 0);
    });
}

bool CPointsSchemeList::RenameScheme(CPointsScheme* scheme, const std::string& name) {
    const std::string validName = ValidName(name);
    // Find comes first because it rejects null and schemes not held here, which lets the later
    // tests use the pointer.
    if (Find(scheme) == nullptr || validName.empty() || IsNameInUse(validName, scheme) ||
        IsPending(m_puts, scheme->GetPath())) {
        return false;
    }
    const std::string oldName = scheme->GetName();
    // The new name is set just long enough to be written into the bytes. The old one is put back
    // because the scheme must stay unchanged until the server has stored the file.
    scheme->SetName(validName);
    const std::vector<uint8_t> bytes = scheme->WriteXml();
    scheme->SetName(oldName);
    const std::string path = PathOf(validName);
    // Sent without overwriting, so an existing file of the new name leads to a refusal. That goes
    // to ShowRefusedSave, with no offer to replace the file.
    const int32_t request = m_comm.PutFile(kDataFolder, path, this, 0, 0, bytes);
    if (request < 0) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " not saved: no server", kLevelError,
                       0);
        return false;
    }
    m_renames[request] = {scheme->GetPath(), validName};
    return true;
}

std::string CPointsSchemeList::ValidName(const std::string& name) {
    std::string validName = name;
    MakeValidFileName(validName);
    // The limit counts bytes after the name was made valid: 500 bytes pass, 501 give an empty
    // string, which callers treat as a refused name.
    return validName.size() > kMaxNameBytes ? std::string() : validName;
}

std::string CPointsSchemeList::PathOf(const std::string& validName) {
    return std::string(kFolderName) + "\\" + validName + ".xml";
}

bool CPointsSchemeList::SaveScheme(CPointsScheme* scheme) {
    if (Find(scheme) == nullptr) {
        return false;
    }
    // A scheme known to be on the server replaces its own file. One made in the console is sent
    // without overwriting, so a foreign file of that name is reported and the operator is asked in
    // OnFileStored.
    return WriteSchemeFile(scheme->GetPath(), *scheme, scheme->IsOnServer());
}

bool CPointsSchemeList::WriteSchemeFile(const std::string& path, const CPointsScheme& scheme,
                                        bool overwrite) {
    return Put(path, scheme.WriteXml(), overwrite);
}

bool CPointsSchemeList::DeleteScheme(CPointsScheme* scheme) {
    if (Find(scheme) == nullptr) {
        return false;
    }
    const std::string path = scheme->GetPath();
    if (IsPending(m_puts, path)) {
        // Its file may be on the server once the answer comes: deleting now could leave it there
        // unlisted.
        m_log.WriteLog(kCategory, "Points scheme " + path + " not deleted while it is being saved",
                       kLevelError, 0);
        return false;
    }
    // The first request's answer will settle this one too, so no second one is sent.
    if (IsPending(m_deletes, path)) {
        return true;
    }
    if (!scheme->IsOnServer()) {
        // The scheme is destroyed before the return, so the caller's pointer is dead although the
        // result is true.
        m_schemes.erase(path);
        Changed();
        return true;
    }
    const int32_t request = m_comm.DeleteFile(kDataFolder, path, this);
    if (request < 0) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " not deleted: no server", kLevelError,
                       0);
        return false;
    }
    m_deletes[request] = path;
    return true;
}

CPointsScheme* CPointsSchemeList::Find(const CPointsScheme* scheme) const {
    if (scheme == nullptr) {
        return nullptr;
    }
    // Looks up the scheme's own path and then compares addresses, so the pointer must refer to a
    // living object. A scheme whose path was set without moving its map entry is not found.
    const auto held = m_schemes.find(scheme->GetPath());
    return held != m_schemes.end() && held->second.get() == scheme ? held->second.get() : nullptr;
}

bool CPointsSchemeList::Put(const std::string& path, const std::vector<uint8_t>& bytes,
                            bool overwrite) {
    const int32_t request = m_comm.PutFile(kDataFolder, path, this, 0, overwrite ? 1 : 0, bytes);
    if (request < 0) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " not saved: no server", kLevelError,
                       0);
        return false;
    }
    // Keyed by request number, so several saves of one path can wait side by side.
    m_puts[request] = path;
    return true;
}

bool CPointsSchemeList::IsPending(const std::map<int32_t, std::string>& requests,
                                  const std::string& path) const {
    // The maps are keyed by request number, so a path has to be searched for among the values.
    return std::any_of(requests.begin(), requests.end(),
                       [&path](const auto& request) { return request.second == path; });
}

void CPointsSchemeList::Loaded() {
    // Set before the call, so the callback already sees IsLoaded as true.
    m_loaded = true;
    if (m_callback != nullptr) {
        m_callback->OnPointsSchemesLoaded();
    }
}

void CPointsSchemeList::Changed() {
    // Ended before the call, so the callback may start a walk of its own.
    m_walking = false;
    if (m_callback != nullptr) {
        m_callback->OnPointsSchemesChanged();
    }
}

}  // namespace Championship
