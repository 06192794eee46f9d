/*
 * Moves a feed between having no run and following one, and turns the stream's status and settings
 * into messages. A change of run empties the serial queue, calls the derived class's AttachRun and
 * SendInitRecords, and stores the new run last. The stream is optional at this level: a feed
 * without one still follows runs, but makes no replies and refuses settings.
 */
#include "feeds/module/DataFeed.h"

#include <utility>

#include "core/comm/RMComm.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "feeds/stream/OutputStream.h"

CDataFeed::CDataFeed(CBaseModule& host, CRMComm& rmComm) : m_host(host), m_rmComm(rmComm) {}

CDataFeed::~CDataFeed() {
    if (m_stream) {
        m_stream->SaveSettings();
    }
}

void CDataFeed::SetStream(std::unique_ptr<COutputStream> stream) {
    m_stream = std::move(stream);
}

void CDataFeed::OpenRun(CRun* run) {
    if (run == nullptr) {
        return;
    }
    // What waits for the serial line is the old run's; the new run's records, which the attach
    // sends (its run and track records), must not go with it.
    if (m_stream) {
        m_stream->ClearSerialQueue();
    }
    // GetRun does not give the new run yet while AttachRun and SendInitRecords work, so an
    // implementation must use the arguments.
    AttachRun(run, run->GetId());
    if (m_stream) {
        SendInitRecords();
    }
    m_run = run;
    m_runId = run->GetId();
}

void CDataFeed::CloseRun() {
    // Called without asking whether a run is attached, so DetachRun must also cope with having
    // nothing to leave.
    DetachRun();
    m_run = nullptr;
}

void CDataFeed::Stop() {
    CloseRun();
}

void CDataFeed::ReplaceRunRecord(CRun* run) {
    if (run == nullptr) {
        CloseRun();
        return;
    }
    m_run = run;
}

void CDataFeed::SelectRun(uint32_t runId) {
    // With run 7 running, a request for run 9 keeps 7. With 7 stopped, 9 is looked up, and if it
    // is unknown, 7 stays attached.
    const bool keep =
        m_run != nullptr && ((m_run->GetFlags() & kRunRunning) != 0 || m_run->GetId() == runId);
    if (!keep) {
        if (CRun* found = m_rmComm.FindRun(runId)) {
            if (m_run != nullptr) {
                DetachRun();
                m_run = nullptr;
            }
            if (m_stream) {
                m_stream->ClearSerialQueue();
            }
            AttachRun(found, runId);
            if (m_stream) {
                SendInitRecords();
            }
            m_run = found;
            m_runId = runId;
        }
    }
    Refresh();
}

void CDataFeed::ResetOutput() {
    if (m_stream) {
        m_stream->ClearSerialQueue();
        SendInitRecords();
    }
}

std::unique_ptr<CMessage> CDataFeed::MakeStatusReply(uint16_t id) {
    if (!m_stream || !m_stream->IsEnabled()) {
        return nullptr;
    }
    auto reply = std::make_unique<CMessage>(id, 0, 0, 0);
    m_stream->WriteStatus(*reply);
    return reply;
}

std::unique_ptr<CMessage> CDataFeed::MakeSettingsReply(uint16_t id) {
    if (!m_stream) {
        return nullptr;
    }
    auto reply = std::make_unique<CMessage>(id, 0, 0, 0);
    m_stream->WriteSettings(*reply);
    return reply;
}

bool CDataFeed::ApplySettings(CMessage& message) {
    if (!m_stream || !m_stream->ReadSettings(message)) {
        return false;
    }
    SaveSettingsNow();
    return true;
}

void CDataFeed::SaveSettingsNow() {
    if (m_stream) {
        // The stream's values must be in the host's settings before the host saves them, or the
        // file would get the old ones.
        m_stream->SaveSettings();
    }
    m_host.KernelSaveSettings();
}
