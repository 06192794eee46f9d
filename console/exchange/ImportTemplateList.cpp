/*
 * Holds the import templates by path and matches the file server's later answers to its own
 * requests by number. RequestList leads to OnFileList, which asks for the files one by one, and
 * OnFile parses what arrives. Save and Delete note the path under the request number, and both
 * kinds of answer end in Answered. One cursor serves every walk, and a change to the template map
 * sets it back to the end.
 */
#include "console/exchange/ImportTemplateList.h"

#include "console/exchange/ImportTemplate.h"
#include "core/comm/WFComm.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/VxLogWriter.h"

#include <string_view>

namespace {

constexpr const char* kLogCategory = "importtemplate";
constexpr uint8_t kLevelError = 10;

}  // namespace

// The cursor can start from m_templates.end() because the map is declared before it and so is
// constructed first.
CImportTemplateList::CImportTemplateList(CWFComm& comm, CVxLogWriter& log, StoreCallback stored)
    : m_comm(comm), m_log(log), m_stored(std::move(stored)), m_cursor(m_templates.end()) {}

CImportTemplateList::~CImportTemplateList() = default;

std::string CImportTemplateList::PathOf(const std::string& name) {
    return std::string(kFolder) + "\\" + name + ".template";
}

int32_t CImportTemplateList::RequestList() {
    return m_comm.RequestFileList(kDataFolder, kFolder, this);
}

void CImportTemplateList::OnFileList(int32_t, const std::vector<FileListEntry>& entries) {
    for (const FileListEntry& entry : entries) {
        // Folders and what lies in them are no templates.
        if (entry.folder != 0 || entry.depth != 0) {
            continue;
        }
        // Spelled with two backslashes, as PathOf does. The path is the map's key, so a different
        // spelling would hold one server file as two templates.
        const std::string path = std::string(kFolder) + "\\" + entry.name;
        const int32_t request = m_comm.RequestFile(kDataFolder, path, this);
        // A negative number will get no answer, so no path is kept waiting for it.
        if (request >= 0) {
            m_fetches[request] = path;
        }
    }
}

void CImportTemplateList::OnFile(int32_t request, const std::vector<uint8_t>& content,
                                 int32_t found, const std::string& text) {
    const auto fetch = m_fetches.find(request);
    if (fetch == m_fetches.end()) {
        return;
    }
    // Copied first, since erasing the entry destroys its string. With the entry gone, a second
    // answer under the same number is ignored.
    const std::string path = fetch->second;
    m_fetches.erase(fetch);
    if (found == 0) {
        m_log.WriteLog(kLogCategory, "Import template " + path + " not received: " + text,
                       kLevelError, 0);
        return;
    }
    auto tmpl = std::make_unique<CImportTemplate>();
    if (!tmpl->Load(path, std::string_view(reinterpret_cast<const char*>(content.data()),
                                           content.size()))) {
        m_log.WriteLog(kLogCategory,
                       "Import template " + path + " refused: " + std::to_string(content.size()) +
                           " bytes, more than a template may hold",
                       kLevelError, 0);
        return;
    }
    // A template already held under this path is destroyed here, and pointers to it from GetFirst,
    // GetNext or Create go with it.
    m_templates[path] = std::move(tmpl);
    m_cursor = m_templates.end();
}

void CImportTemplateList::OnFileStored(int32_t request, int32_t success, const std::string& text) {
    Answered(m_saves, StoreResult::kSaved, request, success, text);
}

void CImportTemplateList::OnFileDeleted(int32_t request, int32_t success, const std::string& text) {
    Answered(m_deletes, StoreResult::kDeleted, request, success, text);
}

void CImportTemplateList::Answered(std::map<int32_t, std::string>& requests, StoreResult::Kind kind,
                                   int32_t request, int32_t success, const std::string& text) {
    const auto asked = requests.find(request);
    if (asked == requests.end()) {
        return;
    }
    // The result has its own copy of the path and the request is erased before the callback runs,
    // so the callback may call Save or Delete, which change these maps.
    const StoreResult result{kind, asked->second, success != 0, text};
    requests.erase(asked);
    if (!result.success) {
        m_log.WriteLog(kLogCategory,
                       "Import template " + result.path +
                           (kind == StoreResult::kSaved ? " not saved: " : " not deleted: ") + text,
                       kLevelError, 0);
    }
    if (m_stored) {
        m_stored(result);
    }
}

CImportTemplate* CImportTemplateList::GetFirst() {
    m_cursor = m_templates.begin();
    return GetNext();
}

CImportTemplate* CImportTemplateList::GetNext() {
    if (m_cursor == m_templates.end()) {
        return nullptr;
    }
    // The cursor moves on before the template is returned, so it already stands at the following
    // one.
    return (m_cursor++)->second.get();
}

CImportTemplate* CImportTemplateList::Create(const std::string& name) {
    std::string valid = name;
    MakeValidFileName(valid);
    // Tested after the name was made valid, so a name left with nothing is refused as well.
    // Different names that become the same valid name share one path, and the later one replaces
    // the earlier.
    if (valid.empty()) {
        return nullptr;
    }
    const std::string path = PathOf(valid);
    auto& slot = m_templates[path];
    slot = std::make_unique<CImportTemplate>(valid, path);
    m_cursor = m_templates.end();
    return slot.get();
}

int32_t CImportTemplateList::Save(const CImportTemplate* tmpl) {
    if (tmpl == nullptr) {
        return -1;
    }
    const auto held = m_templates.find(tmpl->GetPath());
    // A matching path is not enough. A copy of a held template, or any other object with its path,
    // is refused, so only the list's own object is sent.
    if (held == m_templates.end() || held->second.get() != tmpl) {
        return -1;
    }
    const int32_t request =
        m_comm.PutFile(kDataFolder, tmpl->GetPath(), this, 0, 1, tmpl->ToBytes());
    if (request >= 0) {
        // The template stays in the list whatever the server answers; a failed save is logged and
        // reported to the callback.
        m_saves[request] = tmpl->GetPath();
    } else {
        m_log.WriteLog(kLogCategory, "Import template " + tmpl->GetPath() + " not saved: no server",
                       kLevelError, 0);
    }
    return request;
}

int32_t CImportTemplateList::Delete(const CImportTemplate* tmpl) {
    if (tmpl == nullptr) {
        return -1;
    }
    // Needed after the erase below, which destroys the template. The caller's pointer must not be
    // used once the request was sent.
    const std::string path = tmpl->GetPath();
    const auto held = m_templates.find(path);
    if (held == m_templates.end() || held->second.get() != tmpl) {
        return -1;
    }
    const int32_t request = m_comm.DeleteFile(kDataFolder, path, this);
    if (request < 0) {
        m_log.WriteLog(kLogCategory, "Import template " + path + " not deleted: no server",
                       kLevelError, 0);
        return request;
    }
    m_deletes[request] = path;
    // Dropped as soon as the request is out, without waiting for the answer. If the server then
    // reports a failure, the template is not put back.
    m_templates.erase(held);
    m_cursor = m_templates.end();
    return request;
}

void CImportTemplateList::Clear() {
    // Requests still waiting are kept, so a file that arrives after this is added to the emptied
    // list.
    m_templates.clear();
    m_cursor = m_templates.end();
}
