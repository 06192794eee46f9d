#pragma once

#include <cstdint>
#include <memory>

class CMessage;
class CRun;

// A feed of the server's data-feed module: the object behind one output stream (a scoreboard,
// a multi-loop or a results-information feed). The hosting module hands it the consoles' feed
// messages, a periodic step and the run to follow; the feed builds its records from the run and
// writes them to its stream. Everything is called on the hosting module's thread.
class CDataFeed {
public:
    CDataFeed() = default;
    CDataFeed(const CDataFeed&) = delete;
    CDataFeed& operator=(const CDataFeed&) = delete;
    virtual ~CDataFeed() = default;

    // A feed message of a console (or the host's own status request); the answer for every
    // console, or null. A feed answers only the ids of its own block.
    virtual std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) = 0;
    // The periodic step, every intervalMs.
    virtual void OnTimer(int32_t intervalMs) = 0;
    // The run the feed follows, or null.
    virtual CRun* GetRun() const = 0;
    // Follows the run: the record builders attach to it, the stream restarts and sends the
    // initial records.
    virtual void OpenRun(CRun* run) = 0;
    // Leaves the run it follows.
    virtual void CloseRun() = 0;
    // The host lost its result-manager connection: the feed leaves its run.
    virtual void Stop() = 0;
};
