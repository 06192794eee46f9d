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
constexpr const char* kAlreadyExists = "File already exists:";

// A file of the folder itself (not of a subfolder) whose name holds ".txt" or ".xml" anywhere.
bool IsSchemeEntry(const FileListEntry& entry) {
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
    const std::string path = asked != m_fileRequests.end() ? asked->second : text;
    if (asked != m_fileRequests.end()) {
        m_fileRequests.erase(asked);
    }
    if (found != 1) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " could not be read: " + text,
                       kLevelError, 0);
    } else {
        const std::string schemeText(content.begin(),
                                     std::find(content.begin(), content.end(), uint8_t{0}));
        if (!CPointsSchemeFile::IsSchemeText(schemeText)) {
            // Not listed, so that nothing the console writes can take its place unasked.
            m_log.WriteLog(kCategory,
                           "Points scheme " + path + " refused: its text is no points scheme",
                           kLevelError, 0);
        } else {
            auto scheme = std::make_unique<CPointsScheme>();
            for (const std::string& line : scheme->ReadXml(path, schemeText)) {
                m_log.WriteLog(kCategory, path + ": " + line, kLevelError, 0);
            }
            scheme->SetOnServer(true);
            m_schemes[path] = std::move(scheme);
            m_walking = false;
        }
    }
    if (request == m_lastRequest) {
        Loaded();
    }
}

void CPointsSchemeList::OnFileStored(int32_t request, int32_t success, const std::string& text) {
    const auto put = m_puts.find(request);
    if (put == m_puts.end()) {
        return;
    }
    const std::string path = put->second;
    m_puts.erase(put);
    const auto held = m_schemes.find(path);
    CPointsScheme* scheme = held != m_schemes.end() ? held->second.get() : nullptr;
    if (success == 1) {
        m_log.WriteLog(kCategory, "Points scheme " + path + " saved", kLevelInfo, 0);
        if (scheme != nullptr) {
            scheme->SetOnServer(true);
        }
        Changed();
        return;
    }
    m_log.WriteLog(kCategory, "Points scheme " + path + " not saved: " + text, kLevelError, 0);
    if (scheme != nullptr && text.rfind(kAlreadyExists, 0) == 0) {
        if (ZServices::MessageBox().Show(nullptr,
                                         CurrentFormat("lgMsgGeneral_Replace_Points_Scheme", text),
                                         CLanguages::CurrentText("lgTitle_Replace_Points_Scheme"),
                                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
            Put(path, scheme->WriteXml(), true);
        }
        return;
    }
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
    m_cursor = m_schemes.begin()->first;
    return m_schemes.begin()->second.get();
}

CPointsScheme* CPointsSchemeList::GetNext() {
    if (!m_walking) {
        return nullptr;
    }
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
    std::string validName = name;
    MakeValidFileName(validName);
    if (validName.empty() || validName.size() > kMaxNameBytes) {
        return nullptr;
    }
    const std::string path = std::string(kFolderName) + "\\" + validName + ".xml";
    for (const auto& [heldPath, scheme] : m_schemes) {
        if (CompareNoCase(heldPath, path) == 0 ||
            CompareNoCase(scheme->GetName(), validName) == 0) {
            return nullptr;
        }
    }
    auto scheme = std::make_unique<CPointsScheme>();
    scheme->SetName(validName);
    scheme->SetPath(path);
    CPointsScheme* created = scheme.get();
    m_schemes[path] = std::move(scheme);
    m_walking = false;
    return created;
}

bool CPointsSchemeList::SaveScheme(CPointsScheme* scheme) {
    if (Find(scheme) == nullptr) {
        return false;
    }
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
    if (IsPending(m_deletes, path)) {
        return true;
    }
    if (!scheme->IsOnServer()) {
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
    m_puts[request] = path;
    return true;
}

bool CPointsSchemeList::IsPending(const std::map<int32_t, std::string>& requests,
                                  const std::string& path) const {
    return std::any_of(requests.begin(), requests.end(),
                       [&path](const auto& request) { return request.second == path; });
}

void CPointsSchemeList::Loaded() {
    if (m_callback != nullptr) {
        m_callback->OnPointsSchemesLoaded();
    }
}

void CPointsSchemeList::Changed() {
    m_walking = false;
    if (m_callback != nullptr) {
        m_callback->OnPointsSchemesChanged();
    }
}

}  // namespace Championship
