#pragma once

#include "core/comm/FileObserver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CImportTemplate;
class CVxLogWriter;
class CWFComm;

// The import column templates of the server's "Templates\" folder, fetched, stored and deleted
// through the file server, so that every console shares them. The list owns its templates,
// ordered by path. Templates arrive one answer per file after RequestList; a file the server
// cannot give, or one too large to be a template, is left out with a log line.
//
// Used on the thread of the module that owns the file-server client.
class CImportTemplateList : public CFileObserver {
public:
    // The data folder's number and the folder's text, which ends in a backslash: a template's
    // path is "%s\%s.template" of the folder and the name, with two backslashes after it, and
    // a listed file's "%s\%s" of the folder and the file's name, so both spellings agree.
    static constexpr uint32_t kDataFolder = 1;
    static constexpr const char* kFolder = "Templates\\";

    // What the server answered to a save or delete: the template's path, and on failure its
    // error text.
    struct StoreResult {
        enum Kind { kSaved, kDeleted } kind;
        std::string path;
        bool success;
        std::string text;
    };
    using StoreCallback = std::function<void(const StoreResult&)>;

    // Neither is owned. The callback hears every save and delete answer; it may be empty.
    CImportTemplateList(CWFComm& comm, CVxLogWriter& log, StoreCallback stored = nullptr);
    ~CImportTemplateList() override;

    // Asks for the folder's listing; the client's request number, -1 without a server.
    int32_t RequestList();

    void OnFileList(int32_t request, const std::vector<FileListEntry>& entries) override;
    void OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                const std::string& text) override;
    void OnFileStored(int32_t request, int32_t success, const std::string& text) override;
    void OnFileDeleted(int32_t request, int32_t success, const std::string& text) override;

    // The templates in path order; null at the end. Create, Delete and arriving files end a walk.
    CImportTemplate* GetFirst();
    CImportTemplate* GetNext();
    size_t GetCount() const { return m_templates.size(); }

    // A new template named after the name made valid as a file name, held under its path (one
    // there before is replaced). Null, nothing changed, for a name that is empty.
    CImportTemplate* Create(const std::string& name);
    // Sends the template's file, replacing the server's; the answer reaches the callback. The
    // request number, -1 (nothing sent) without a server or for a template the list lacks.
    int32_t Save(const CImportTemplate* tmpl);
    // Asks the server to delete the template's file and drops the template; the answer reaches
    // the callback. The request number; -1, nothing changed, without a server or for a template
    // the list lacks.
    int32_t Delete(const CImportTemplate* tmpl);
    void Clear();

    // A template's path from its name.
    static std::string PathOf(const std::string& name);

private:
    // Hands a save's or delete's answer to the callback.
    void Answered(std::map<int32_t, std::string>& requests, StoreResult::Kind kind, int32_t request,
                  int32_t success, const std::string& text);

    CWFComm& m_comm;
    CVxLogWriter& m_log;
    StoreCallback m_stored;
    std::map<std::string, std::unique_ptr<CImportTemplate>> m_templates;
    std::map<std::string, std::unique_ptr<CImportTemplate>>::iterator m_cursor;
    // The path of each request that waits for its answer.
    std::map<int32_t, std::string> m_fetches;
    std::map<int32_t, std::string> m_saves;
    std::map<int32_t, std::string> m_deletes;
};
