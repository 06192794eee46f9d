#pragma once

#include "console/app/FrameDataWrapper.h"
#include "core/model/CMCommInterface.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCMCommObserver;
class CFrameResultEvent;

// The camera server's client as the timing windows see it: connected or not, with or without a
// backup camera; it writes down the frame requests and answers them when the test says so.
class FakeCameraComm : public CCMCommInterface {
public:
    struct Request {
        uint64_t id;
        uint32_t countWord;
        uint32_t timeKind;
        int64_t time;
        bool operator==(const Request&) const = default;
    };

    FakeCameraComm() = default;
    ~FakeCameraComm() override;

    bool IsConnected() const override { return m_connected; }
    bool HasBackupCamera() const override { return m_backup; }
    void RequestFrames(uint64_t requestId, uint32_t countWord, uint32_t timeKind,
                       int64_t time) override;
    void ForEachObserver(const std::function<void(CCMCommObserver&)>& call) override;
    void AddObserver(CCMCommObserver* observer) override;
    void RemoveObserver(CCMCommObserver* observer) override;

    // The server's hello (with its backup camera word) or its goodbye, told to the observers.
    void Connect(bool backupCamera);
    void Disconnect();
    // The server's answer to a request: that many frames.
    void Answer(uint64_t requestId, size_t frameCount);

    const std::vector<Request>& Requests() const { return m_requests; }
    size_t ObserverCount() const { return m_observers.size(); }

private:
    bool m_connected = false;
    bool m_backup = false;
    std::vector<Request> m_requests;
    std::vector<CCMCommObserver*> m_observers;
};

// The camera frame dialog as the photo windows drive it: it writes down every call, keeps the
// information panel's lines, the result event and the exports waiting for their worker, and
// paints the panel beside a grey picture. Registered with the dialog factory as the frame pane,
// with a labelled stand-in for the camera server panel; the last one made is at hand.
class FakeFramePane : public CFrameDataWrapper {
public:
    struct Export {
        std::string path;
        int kind;
        int option;
        ExportDone done;
    };

    FakeFramePane();
    ~FakeFramePane() override;

    QWidget& GetWindow() override;
    void ShowFrames(uint32_t countWord, uint32_t timeKind, int64_t time) override;
    void Clear() override;
    void SetInfoLine(int index, const std::string& label, const std::string& value) override;
    void ClearInfo() override;
    void SetResultEvent(CFrameResultEvent* event) override;
    void ExportImage(const std::string& path, int imageKind, int option, ExportDone done) override;
    void SetNoticeHandler(NoticeHandler handler) override { m_notice = std::move(handler); }

    // The viewer's notice to its host; false without handler.
    bool Notify(uint32_t notice);
    // The oldest export's worker ends.
    void FinishExport(bool written);

    // "show <count word hex> <kind> <time>", "clear", "info", "event", "export <path>"
    const std::vector<std::string>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    const std::map<int, std::pair<std::string, std::string>>& Info() const { return m_info; }
    // "label: value" per line in index order.
    std::vector<std::string> InfoTexts() const;
    CFrameResultEvent* GetResultEvent() const { return m_event; }
    std::vector<Export>& Exports() { return m_exports; }
    bool HasNoticeHandler() const { return static_cast<bool>(m_notice); }

    // Registers both panes with the dialog factory; Unregister takes them away again.
    static void Register();
    static void Unregister();
    // The pane made last; null when none or it is gone.
    static FakeFramePane* Last();
    static int MadeCount();

private:
    class Window;

    // Gone with the pane, or with a parent that goes first.
    QPointer<QWidget> m_window;
    std::vector<std::string> m_calls;
    std::map<int, std::pair<std::string, std::string>> m_info;
    CFrameResultEvent* m_event = nullptr;
    std::vector<Export> m_exports;
    NoticeHandler m_notice;
};
