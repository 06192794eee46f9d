#pragma once

#include "console/printing/PrintDatablock.h"
#include "core/comm/FileObserver.h"

#include <cstdint>
#include <string>
#include <vector>

class CPrintDocumentCallback;
class CRMComm;
class CWFComm;

// One print template on its way between the console and the server's file store (folder 1): it
// asks for a file by name and holds its bytes when they arrive, or sends its bytes to be stored
// and waits for the answer. Names compare without regard to ASCII case: a fetch the server
// answers "not found" lists the name's folder and fetches the one entry whose name matches, under
// which the document then goes. Failures are shown to the operator with the server's text and
// reported to the callback. User interface thread.
class CPrintDocument : public CFileObserver {
public:
    static constexpr uint32_t kFolder = 1;
    // How the file server begins its answer for a file that does not exist.
    static constexpr const char* kNotFound = "Cannot find file:";

    CPrintDocument();
    ~CPrintDocument() override;

    void Init(CWFComm* fileClient, CRMComm* resultComm, CPrintDocumentCallback* callback);
    // Asks for the file; false (and nothing will come) when the request cannot be sent.
    bool Load(const std::string& name);
    // Sends the datablock's bytes to be stored under the name, replacing a file there; false when
    // the request cannot be sent.
    bool Save(const std::string& name);

    void OnFileList(int32_t request, const std::vector<FileListEntry>& entries) override;
    void OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                const std::string& text) override;
    void OnFileStored(int32_t request, int32_t success, const std::string& text) override;

    const std::string& GetName() const { return m_name; }
    CPrintDatablock& GetDatablock() { return m_block; }
    CRMComm* GetResultComm() const { return m_resultComm; }

private:
    // Shows the text and tells the callback; the last thing done.
    void Fail(const std::string& text);

    CRMComm* m_resultComm = nullptr;
    CWFComm* m_fileClient = nullptr;
    std::string m_name;
    CPrintDocumentCallback* m_callback = nullptr;
    int32_t m_request = -1;
    // The server's answer to the fetch by the name asked for, while its folder is listed.
    std::string m_notFoundText;
    CPrintDatablock m_block;
};
