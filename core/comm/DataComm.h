#pragma once

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"

#include <memory>

class CBaseModule;
class CDataCallback;

// The record factory of a data-store owner: it owns the store of one connection and makes the
// owner's own track, event, run and merge classes (each derived from CTrack, Cevent, CRun,
// CMerge and built from the owner module and the store) for the messages that carry new
// records. It takes every message of the store's server first: the full data set, the four list
// messages and the four single additions it reads with the store's readers; everything else goes
// to CData::HandleMessage.
//
// Used on the thread of the owner module.
template <typename TTrack, typename TEvent, typename TRun, typename TMerge>
class CDataComm {
public:
    // Neither is owned; the callback may be null.
    CDataComm(CBaseModule* module, CDataCallback* callback)
        : m_module(module), m_data(std::make_unique<CData>(module, callback)) {
        m_makers.track = [this] { return std::make_unique<TTrack>(m_module, m_data.get()); };
        m_makers.event = [this] { return std::make_unique<TEvent>(m_module, m_data.get()); };
        m_makers.run = [this] { return std::make_unique<TRun>(m_module, m_data.get()); };
        m_makers.merge = [this] { return std::make_unique<TMerge>(m_module, m_data.get()); };
    }
    virtual ~CDataComm() = default;
    CDataComm(const CDataComm&) = delete;
    CDataComm& operator=(const CDataComm&) = delete;

    CData& GetData() { return *m_data; }
    // Set by the first full data set and never cleared, not even by a disconnect.
    bool IsComplete() const { return m_complete; }

    void HandleMessage(CMessage& message) {
        switch (message.GetId()) {
            case DM_ConnectAck:
                m_complete = true;
                m_data->ReadFullDataSet(message, m_makers);
                break;
            case DM_TrackList:
                m_data->ReadTrackList(message, m_makers);
                break;
            case DM_EventList:
                m_data->ReadEventList(message, m_makers);
                break;
            case DM_RunList:
                m_data->ReadRunList(message, m_makers);
                break;
            case DM_MergeList:
                m_data->ReadMergeList(message, m_makers);
                break;
            case DM_AddTrack:
                m_data->ReadTrack(m_makers.track(), message);
                break;
            case DM_AddEvent:
                m_data->ReadEvent(m_makers.event(), message);
                break;
            case DM_AddRun:
                m_data->ReadRun(m_makers.run(), message);
                break;
            case DM_AddMerge:
                m_data->ReadMerge(m_makers.merge(), message);
                break;
            default:
                m_data->HandleMessage(message);
                return;
        }
        m_data->EndOfMessage();
    }

private:
    CBaseModule* m_module;
    std::unique_ptr<CData> m_data;
    CData::RecordMakers m_makers;
    bool m_complete = false;
};
