#pragma once

#include "console/exchange/RunDataAnswer.h"
#include "core/comm/RMCommObserver.h"

#include <cstdint>
#include <string>

// Saves an event's run definitions: the data manager builds the document and the exporter writes
// it whole into the file (a temporary file renamed over it), or says why it could not. User
// interface thread.
class CRunExport : public CRMCommObserver {
public:
    // The comm is not owned and outlives the exporter.
    CRunExport(CRMComm* comm, uint32_t eventId);

    // Asks for the document that goes into the file; 1.
    int Export(const std::string& fileName);
    const RunDataAnswer& GetAnswer() const { return m_answer; }
    const std::string& GetFileName() const { return m_fileName; }

    // The path with ".xml" appended unless its last extension is ".xml" in any letter case; the
    // path keeps its own case.
    static std::string FileName(const std::string& path);

    void OnRunDataExported(uint32_t eventId, const std::string& document, int32_t status) override;

private:
    bool Save(const std::string& document);

    CRMComm* m_comm;
    uint32_t m_id;
    std::string m_fileName;
    RunDataAnswer m_answer;
};
