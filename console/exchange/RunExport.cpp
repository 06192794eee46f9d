/*
 * Requests an event's run document and writes the reply to a file. Export attaches the object to
 * the comm and sends the request, OnRunDataExported filters the reply by event, and Save writes
 * it. Once a request is sent, its outcome is kept in m_answer.
 */
#include "console/exchange/RunExport.h"

#include "console/exchange/ExportCompetitorData.h"
#include "core/comm/RMComm.h"
#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/Languages.h"
#include "core/foundation/XmlDocument.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

CRunExport::CRunExport(CRMComm* comm, uint32_t eventId) : m_comm(comm), m_id(eventId) {}

int CRunExport::Export(const std::string& fileName) {
    m_fileName = fileName;
    if (m_comm == nullptr) {
        return 1;
    }
    AttachComm(m_comm);
    // Sent clears the earlier outcome, so it has to come before the request, or it could wipe an
    // answer already recorded.
    m_answer.Sent();
    if (!m_comm->ExportRunData(m_id)) {
        m_answer.Answered(RunDataAnswer::kFailed);
    }
    return 1;
}

std::string CRunExport::FileName(const std::string& path) {
    return CExportCompetitorData::LastExtension(path) == ".xml" ? path : path + ".xml";
}

void CRunExport::OnRunDataExported(uint32_t eventId, const std::string& document, int32_t status) {
    if (eventId != m_id || !m_answer.IsSent()) {
        return;
    }
    m_answer.Answered(status);
    if (status != RunDataAnswer::kDone) {
        return;
    }
    if (document.empty()) {
        m_answer.Failed(CLanguages::CurrentText("lgMsgError_Run_Data_Empty"));
    } else if (!Save(document)) {
        // errno is read first, since the calls that build the message may change it.
        const std::string reason = std::strerror(errno);
        m_answer.Failed(CLanguages::CurrentText("lgMsgError_Run_Data_Not_Saved") + "\n" +
                        m_fileName + ": " + reason);
    }
}

bool CRunExport::Save(const std::string& document) {
    CXmlDocument xml;
    if (!xml.SetDocumentUtf8(document)) {
        // A parse failure need not set errno, and the caller reports its text.
        errno = EINVAL;
        return false;
    }
    const std::string text = xml.GetDocumentUtf8();
    CAtomicFileWriter writer;
    if (!writer.Open(std::filesystem::u8path(m_fileName)) ||
        !writer.Write(text.data(), text.size())) {
        // Abandon may change errno, so the original error is kept across it.
        const int error = errno;
        writer.Abandon();
        errno = error;
        return false;
    }
    return writer.Commit();
}
