#pragma once

#include <cstdint>
#include <memory>

class CBaseModule;
class CMessage;
class COutputStream;
class CRMComm;
class CRun;

// One feed of a feed host (the server's data-feed module or the console's local app feed): the
// live results of one run, built into records and written to the feed's output stream. The
// host drives it entirely: it hands it the consoles' feed messages, a periodic step, and the run
// to follow; the feed starts nothing by itself.
//
// A feed is detached (no run) or attached to one run, which changes only through OpenRun,
// SelectRun, CloseRun and Stop. A feed class's DetachRun must not read the run record: a reload
// of the runs may have taken it away already.
//
// Threads: everything runs on the host module's thread.
class CDataFeed {
public:
    static constexpr uint32_t kRunRunning = 0x2;
    static constexpr uint32_t kRunHold = 0x4000;

    // The host and its result-manager client must outlive the feed.
    CDataFeed(CBaseModule& host, CRMComm& rmComm);
    // Saves the stream's settings into the host's settings, then deletes the stream.
    virtual ~CDataFeed();
    CDataFeed(const CDataFeed&) = delete;
    CDataFeed& operator=(const CDataFeed&) = delete;

    // A feed message (a console's or the host's own status request): the answer for every
    // console, or null. A feed answers only the ids of its own family and changes nothing for
    // the others.
    virtual std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) = 0;
    // The periodic step; intervalMs is the host's step length.
    virtual void OnTimer(int32_t intervalMs) = 0;
    // The record builders take up the run.
    virtual void AttachRun(CRun* run, uint32_t runId) = 0;
    // The record builders leave the run and forget what they built of it.
    virtual void DetachRun() = 0;
    // Every record the builders hold goes out again.
    virtual void Refresh() = 0;
    // The records that open the output to a run.
    virtual void SendInitRecords() = 0;

    // Attaches the run and opens the output to it; nothing for null. The host closes the
    // current run first.
    void OpenRun(CRun* run);
    // Detaches the current run.
    void CloseRun();
    // The host stops or lost its result-manager connection: the same as CloseRun.
    void Stop();
    // The runs were read again and the current run's record is now `run` (the same id): the
    // feed keeps its run, its builders and what they built, and its output hears nothing of it.
    // Null (the run is gone) closes the run.
    void ReplaceRunRecord(CRun* run);
    CRun* GetRun() const { return m_run; }
    // The id of the current run; meaningful only while GetRun is not null.
    uint32_t GetRunId() const { return m_runId; }
    // A console asks for a run: the feed changes to it unless its current run is running or is
    // that run, and only when the run is known; in every case a refresh follows.
    void SelectRun(uint32_t runId);
    // The serial queue is emptied and the opening records go out again.
    void ResetOutput();
    // The stream's status, only while the stream is enabled; otherwise null.
    std::unique_ptr<CMessage> MakeStatusReply(uint16_t id);
    // The stream's settings.
    std::unique_ptr<CMessage> MakeSettingsReply(uint16_t id);
    // Applies a settings payload to the stream and writes the settings file at once, so that a
    // change survives a crash. False (nothing applied) for an unreadable payload.
    bool ApplySettings(CMessage& message);

    COutputStream* GetStream() const { return m_stream.get(); }

protected:
    // Binds the stream; the feed owns it from now on.
    void SetStream(std::unique_ptr<COutputStream> stream);
    // Writes the stream's settings into the host's settings and the host's settings file.
    void SaveSettingsNow();
    CBaseModule& GetHost() const { return m_host; }
    CRMComm& GetRMComm() const { return m_rmComm; }

private:
    CBaseModule& m_host;
    CRMComm& m_rmComm;
    std::unique_ptr<COutputStream> m_stream;
    CRun* m_run = nullptr;
    uint32_t m_runId = 0;
};
