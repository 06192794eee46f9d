#pragma once

#include "console/exchange/RunDataAnswer.h"
#include "core/comm/RMCommObserver.h"

#include <cstdint>
#include <string>

// Carries a run definition file into an event: the file is checked (an XML document whose root
// is `groups`) and its text handed to the data manager, which applies it and answers with a
// status. The console does not read what lies below the root. User interface thread.
class CRunImport : public CRMCommObserver {
public:
    // The comm is not owned and outlives the importer.
    CRunImport(CRMComm* comm, uint32_t eventId);

    // False, with nothing sent, when the file cannot be read as such a document.
    bool Import(const std::string& fileName);
    const RunDataAnswer& GetAnswer() const { return m_answer; }

    void OnRunDataImported(uint32_t eventId, int32_t status) override;

private:
    CRMComm* m_comm;
    uint32_t m_id;
    RunDataAnswer m_answer;
};
