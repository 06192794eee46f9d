/*
 * Checks a run file, sends its text through the comm and records the status that comes back.
 */
#include "console/exchange/RunImport.h"

#include "core/comm/RMComm.h"
#include "core/foundation/XmlDocument.h"

#include <filesystem>

CRunImport::CRunImport(CRMComm* comm, uint32_t eventId) : m_comm(comm), m_id(eventId) {}

bool CRunImport::Import(const std::string& fileName) {
    CXmlDocument document;
    if (m_comm == nullptr || fileName.empty() ||
        !document.Load(std::filesystem::u8path(fileName)) || !document.IsDocumentWellFormed() ||
        !document.FindElement(u"groups")) {
        return false;
    }
    AttachComm(m_comm);
    // Sent resets the outcome, so it has to precede the request.
    m_answer.Sent();
    if (!m_comm->ImportRunData(m_id, document.GetDocumentUtf8())) {
        m_answer.Answered(RunDataAnswer::kFailed);
    }
    // True even if the comm turned the request down; that failure is found in m_answer.
    return true;
}

void CRunImport::OnRunDataImported(uint32_t eventId, int32_t status) {
    if (eventId == m_id && m_answer.IsSent()) {
        m_answer.Answered(status);
    }
}
