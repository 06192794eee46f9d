#pragma once

#include "core/comm/FileObserver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CVxLogWriter;
class CWFComm;

namespace Championship {

class CPointsCallback;
class CPointsScheme;

// The points schemes of the server's Points folder, as the console's points dialogs show, create,
// save and delete them through the file server. The list owns its schemes, ordered by path.
//
// Saving and deleting wait for the file server's answer: only an answer of success changes the
// list, and a refusal is shown to the operator with the server's text. A scheme made in the
// console replaces a file of the same name on the server only when the operator says so.
//
// Used on the thread of the module that owns the file-server client.
class CPointsSchemeList : public CFileObserver {
public:
    // Folder number of the data folder, the folder name and the most a name may hold in bytes.
    static constexpr uint32_t kDataFolder = 1;
    static constexpr const char* kFolderName = "Points";
    static constexpr size_t kMaxNameBytes = 500;

    // Nothing is owned; the callback may be null.
    CPointsSchemeList(CWFComm& comm, CVxLogWriter& log, CPointsCallback* callback);
    ~CPointsSchemeList() override;

    // Asks for the entries of the Points folder; false (nothing asked) without a server.
    bool RequestFileList();

    void OnFileList(int32_t request, const std::vector<FileListEntry>& entries) override;
    void OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                const std::string& text) override;
    void OnFileStored(int32_t request, int32_t success, const std::string& text) override;
    void OnFileDeleted(int32_t request, int32_t success, const std::string& text) override;

    // The schemes in path order; one walk at a time. A change of the list ends the walk.
    CPointsScheme* GetFirst();
    CPointsScheme* GetNext();
    size_t GetCount() const { return m_schemes.size(); }
    // The first scheme, in path order, whose name is the text byte for byte; null if none.
    CPointsScheme* FindByName(const std::string& name) const;

    // A new scheme held by the list, named after the text made valid as a file name, its file
    // "Points\<name>.xml". Null (nothing changes) for an empty name or one longer than
    // kMaxNameBytes, or when a scheme of that file or name exists, letter case aside. Nothing is
    // sent until SaveScheme.
    CPointsScheme* CreateScheme(const std::string& name);
    // Whether a scheme other than `except` has the name, or the file it would be stored in,
    // letter case aside.
    bool IsNameInUse(const std::string& name, const CPointsScheme* except = nullptr) const;
    // Stores the scheme under a new name: its file goes to the new name's path, and only once the
    // server has stored it does the scheme take the name and path and its old file is deleted; a
    // refused store keeps the scheme as it was. False (nothing sent) for a name CreateScheme
    // refuses (a name in use by another scheme), without a server, for a scheme the list does
    // not hold or one being saved.
    bool RenameScheme(CPointsScheme* scheme, const std::string& name);
    // Sends the scheme's file to the server; the answer decides (see the class). False (nothing
    // sent) without a server or for a scheme the list does not hold.
    bool SaveScheme(CPointsScheme* scheme);
    // Sends the scheme's bytes under the path, replacing a file there only with `overwrite`.
    bool WriteSchemeFile(const std::string& path, const CPointsScheme& scheme, bool overwrite);
    // Asks the server to delete the scheme's file; the scheme leaves the list when the server
    // answers that it did. A scheme whose file never reached the server leaves at once. False
    // (nothing happens) without a server or for a scheme the list does not hold.
    bool DeleteScheme(CPointsScheme* scheme);

    // Whether every scheme asked for has arrived (or there was none to ask for).
    bool IsLoaded() const { return m_loaded; }
    // Whether saves or deletes wait for their answers.
    bool HasPendingChanges() const { return !m_puts.empty() || !m_deletes.empty(); }

private:
    CPointsScheme* Find(const CPointsScheme* scheme) const;
    bool Put(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite);
    bool IsPending(const std::map<int32_t, std::string>& requests, const std::string& path) const;
    void Loaded();
    void Changed();
    // The name made valid as a file name; empty when it is empty or too long.
    static std::string ValidName(const std::string& name);
    static std::string PathOf(const std::string& validName);
    void RenameStored(const std::string& oldPath, const std::string& name);
    // Logs and shows the server's refusal of a store.
    void ShowRefusedSave(const std::string& path, const std::string& text);

    CWFComm& m_comm;
    CVxLogWriter& m_log;
    CPointsCallback* m_callback;
    int32_t m_lastRequest = -1;
    // The path asked for by each file request.
    std::map<int32_t, std::string> m_fileRequests;
    // The path of each save and delete that waits for its answer.
    std::map<int32_t, std::string> m_puts;
    std::map<int32_t, std::string> m_deletes;
    // The old path and the new name of each rename that waits for its store's answer.
    std::map<int32_t, std::pair<std::string, std::string>> m_renames;
    std::map<std::string, std::unique_ptr<CPointsScheme>> m_schemes;
    // The path of the scheme the walk stands on; empty before a walk or after its end.
    std::string m_cursor;
    bool m_walking = false;
    bool m_loaded = false;
};

}  // namespace Championship
