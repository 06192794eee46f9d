#pragma once

#include "feeds/module/DataFeed.h"

#include <cstdint>
#include <memory>

class COutputStreamVDFeed;
class CVDData;
class CVDInformation;
class CVDResults;

// The multi-loop feed: one run in one-letter records on TCP clients and a serial line, built by
// three builders (the run as a whole, the run and track definitions, the results). New clients
// get every kept record again; a changed separator makes every record anew. Without a run only
// the heartbeat goes out, once a second.
//
// Threads: the host module's thread.
class CVandrelFeed : public CDataFeed {
public:
    CVandrelFeed(CBaseModule& host, CRMComm& rmComm);
    // The builders leave their views before the stream's settings are saved.
    ~CVandrelFeed() override;

    // Takes the stream, loads its settings (which opens it) and makes the builders.
    void SetStream(std::unique_ptr<COutputStreamVDFeed> stream);
    // The three builders on the stream.
    virtual void CreateBuilders(COutputStreamVDFeed& stream);

    std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) override;
    void OnTimer(int32_t intervalMs) override;
    void AttachRun(CRun* run, uint32_t runId) override;
    void DetachRun() override;
    void Refresh() override;
    // The multi-loop records have no opening records.
    void SendInitRecords() override {}

    COutputStreamVDFeed* GetVDStream() const { return m_vdStream; }
    CVDInformation* GetInformation() const { return m_information.get(); }
    CVDData* GetData() const { return m_data.get(); }
    CVDResults* GetResults() const { return m_results.get(); }

protected:
    // The family's message ids; defaultRates 0 where the family has none.
    struct Family {
        uint16_t status;
        uint16_t settings;
        uint16_t setSettings;
        uint16_t defaultRates;
    };
    std::unique_ptr<CMessage> HandleFamily(const Family& family, uint16_t id, CMessage& message);

    COutputStreamVDFeed* m_vdStream = nullptr;  // owned by the base
    std::unique_ptr<CVDInformation> m_information;
    std::unique_ptr<CVDData> m_data;
    std::unique_ptr<CVDResults> m_results;
};

// The server's multi-loop feed on "Vandrel/", port 50003 unless set.
std::unique_ptr<CDataFeed> CreateVandrelFeed(CBaseModule& host, CRMComm& rmComm);
