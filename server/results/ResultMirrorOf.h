#pragma once

#include "core/comm/DataComm.h"
#include "core/model/Merge.h"
#include "server/results/RMEvent.h"
#include "server/results/RMTrack.h"
#include "server/results/ResultMirror.h"

class CBaseModule;
class CDataCallback;

// The mirror whose runs are TRun, a result run (derived from CRMRun).
template <typename TRun>
class CResultMirrorOf : public CResultMirror {
public:
    // Neither is owned.
    CResultMirrorOf(CBaseModule* module, CDataCallback* callback) : m_comm(module, callback) {}

    CData& GetData() override { return m_comm.GetData(); }
    void HandleMessage(CMessage& message) override { m_comm.HandleMessage(message); }

private:
    CDataComm<CRMTrack, CRMEvent, TRun, CMerge> m_comm;
};
