#pragma once

#include "core/comm/VxViewObserver.h"

#include <cstdint>
#include <memory>
#include <string>

class CBaseModule;
class CClientList;
class CTCPIPServer;
class CVxView;
class CVxViewList;
class CVxViewRow;

// The live practice ranking as text lines on a TCP port of its own: one line per competitor of
// the server's practice view and one status line from the practice-info view, to every client,
// whenever the views change. Values are XML-escaped so that a name holding a quote or an angle
// bracket cannot break the line for every reader.
//
// Threads: the data-feed module's message thread; the TCP server sends from its own.
class CPracticeFeed : public CVxViewObserver {
public:
    static constexpr int kDefaultPort = 50020;
    static constexpr int kMaximumClients = 10;
    static constexpr const char* kPortSetting = "PracticeFeed/TCPIPPort";
    static constexpr const char* kPracticeView = "lgView_Practice";
    static constexpr const char* kPracticeInfoView = "lgView_PracticeInfo";
    // Replaces the default port when set (tests and a second server on one machine).
    static constexpr const char* kPortVariable = "TRAMOX_PRACTICE_FEED_PORT";

    // The module keeps the setting and writes the TCP server's log; the view list opens the
    // views; the client list is the module's. None is owned; all outlive the feed. A port
    // below 0 takes the default (or the environment's).
    CPracticeFeed(CBaseModule& module, CVxViewList& views, CClientList& clients, int port = -1);
    // Stops the TCP server and leaves the views.
    ~CPracticeFeed() override;

    void Start();
    void Stop();

    // CVxViewObserver
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    int GetConfiguredPort() const { return m_port; }
    // The port listened on (the system's choice for port 0); 0 while not listening.
    int GetListeningPort() const;
    bool IsListening() const;
    size_t GetClientCount() const;

    // The lines as the clients receive them, CR LF included.
    std::string FormatPracticeLine(const CVxView& view, const CVxViewRow& row) const;
    std::string FormatStatusLine(const CVxView& view, const CVxViewRow& row) const;

private:
    enum PracticeColumn { kName, kTransponder, kBest, kLast, kLaps, kTotal, kPassing, kCount };

    CBaseModule& m_module;
    CVxViewList& m_views;
    CClientList& m_clients;
    std::unique_ptr<CTCPIPServer> m_server;
    int m_port;
    CVxView* m_practice = nullptr;
    CVxView* m_practiceInfo = nullptr;
    int32_t m_practiceColumns[kCount] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t m_timeOfDayColumn = -1;
    int32_t m_infoBestColumn = -1;
};
