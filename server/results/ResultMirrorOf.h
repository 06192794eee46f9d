#pragma once

#include "core/comm/DataComm.h"
#include "server/results/MergeTable.h"
#include "server/results/RMEvent.h"
#include "server/results/RMTrack.h"
#include "server/results/ResultMirror.h"

class CBaseModule;
class CDataCallback;

// The mirror whose runs are TRun, a result run (derived from CRMRun), and whose merges are
// merge tables.
template <typename TRun>
class CResultMirrorOf : public CResultMirror {
public:
    // Neither is owned.
    CResultMirrorOf(CBaseModule* module, CDataCallback* callback) : m_comm(module, callback) {}

    CData& GetData() override { return m_comm.GetData(); }
    void HandleMessage(CMessage& message) override { m_comm.HandleMessage(message); }

private:
    CDataComm<CRMTrack, CRMEvent, TRun, CMergeTable> m_comm;
};
