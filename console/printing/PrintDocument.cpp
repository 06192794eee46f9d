/*
 * Fetches a template from the file server or stores one there, driven by the server's answers.
 * Load leads to OnFile, which fills the datablock and calls back; a "not found" answer goes
 * through OnFileList and, on a single match, back to OnFile under the corrected name. Save leads
 * to OnFileStored. m_request holds the one request being waited for, and an answer with another
 * number is dropped.
 */
#include "console/printing/PrintDocument.h"

#include "console/printing/PrintDocumentCallback.h"
#include "core/comm/WFComm.h"
#include "core/foundation/Package.h"
#include "core/foundation/TextFunctions.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>

namespace {

// The position of the last separator of a file store name, either kind; npos when none.
size_t LastSeparator(const std::string& name) {
    // For "a/b\c" this is 3, the later of the two separators.
    return name.find_last_of("\\/");
}

void ShowServerText(const std::string& text) {
    const CPackage* package = CPackage::Current();
    ZServices::MessageBox().Show(nullptr, text,
                                 package != nullptr ? package->GetProductName() : std::string(),
                                 MB_OK | MB_ICONWARNING);
}

}  // namespace

CPrintDocument::CPrintDocument() = default;

CPrintDocument::~CPrintDocument() = default;

void CPrintDocument::Init(CWFComm* fileClient, CRMComm* resultComm,
                          CPrintDocumentCallback* callback) {
    m_fileClient = fileClient;
    m_resultComm = resultComm;
    m_callback = callback;
}

bool CPrintDocument::Load(const std::string& name) {
    m_name = name;
    // An empty text means the search by folder is still to be had, so each Load starts with one
    // try.
    m_notFoundText.clear();
    m_request = m_fileClient != nullptr ? m_fileClient->RequestFile(kFolder, name, this) : -1;
    return m_request >= 0;
}

bool CPrintDocument::Save(const std::string& name) {
    m_name = name;
    // The copy runs from the first byte to the block's length, wherever the cursor stands.
    const std::vector<uint8_t> bytes(m_block.GetData(), m_block.GetData() + m_block.GetLength());
    m_request =
        m_fileClient != nullptr ? m_fileClient->PutFile(kFolder, name, this, 0, 1, bytes) : -1;
    return m_request >= 0;
}

void CPrintDocument::OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                            const std::string& text) {
    if (request != m_request) {
        return;
    }
    if (found != 1) {
        // A name differing only in case is looked for once, in the folder of the name asked for.
        if (m_notFoundText.empty() && text.rfind(kNotFound, 0) == 0) {
            // Keeping the text marks the search as used: a second "not found" goes straight to
            // Fail, so the two requests cannot alternate forever.
            m_notFoundText = text;
            const size_t separator = LastSeparator(m_name);
            // The separator stays in the folder: "a/b.x" gives "a/", and a name without one gives
            // the empty folder.
            const std::string folder =
                separator == std::string::npos ? std::string() : m_name.substr(0, separator + 1);
            m_request = m_fileClient->RequestFileList(kFolder, folder, this);
            if (m_request >= 0) {
                return;
            }
        }
        // After a search the operator sees the answer to the name first asked for, not the one for
        // the name tried later.
        Fail(m_notFoundText.empty() ? text : m_notFoundText);
        return;
    }
    if (!m_block.Load(content.data(), static_cast<uint32_t>(content.size()))) {
        Fail("Unable to open file:\r\n" + m_name);
        return;
    }
    if (m_callback != nullptr) {
        m_callback->OnDocument(*this);
    }
}

void CPrintDocument::OnFileList(int32_t request, const std::vector<FileListEntry>& entries) {
    if (request != m_request) {
        return;
    }
    const size_t separator = LastSeparator(m_name);
    const std::string leaf = separator == std::string::npos ? m_name : m_name.substr(separator + 1);
    const auto matches = [&leaf](const FileListEntry& entry) {
        return entry.folder == 0 && entry.depth == 0 && CompareNoCase(entry.name, leaf) == 0;
    };
    const auto match = std::find_if(entries.begin(), entries.end(), matches);
    // Two names differing only in case leave no single file to take.
    if (match == entries.end() || std::count_if(entries.begin(), entries.end(), matches) != 1 ||
        match->name == leaf) {
        // An entry spelled exactly like the leaf is the name the server has just failed to find,
        // so asking again would gain nothing.
        Fail(m_notFoundText);
        return;
    }
    // Without a separator, npos + 1 wraps to 0, so the prefix is empty and the entry's name stands
    // alone.
    m_name = m_name.substr(0, separator + 1) + match->name;
    m_request = m_fileClient->RequestFile(kFolder, m_name, this);
    if (m_request < 0) {
        Fail(m_notFoundText);
    }
}

void CPrintDocument::OnFileStored(int32_t request, int32_t success, const std::string& text) {
    if (request != m_request) {
        return;
    }
    if (success != 1) {
        ShowServerText(text);
    }
    if (m_callback != nullptr) {
        m_callback->OnDocumentStored(*this, success == 1, text);
    }
}

void CPrintDocument::Fail(const std::string& text) {
    // Cleared first, so that a late answer to the abandoned request no longer matches.
    m_request = -1;
    ShowServerText(text);
    if (m_callback != nullptr) {
        m_callback->OnDocumentFailed(*this, text);
    }
}
