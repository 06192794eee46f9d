#pragma once

#include "console/app/FrameHeader.h"
#include "console/app/FrameHost.h"
#include "console/app/IFrameHeaderView.h"
#include "console/app/IFrameHostView.h"
#include "console/ui/ZelDialog.h"
#include "core/model/DMCommObserver.h"

#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <string>

class CBaseModule;
class CData;
class CDMCommInterface;
class CFrameLibraryChildWnd;
class CFrameLibraryPage;
class CMainFrame;
class CZelLink;
class QProgressBar;

// The dialog that fills a frame library window: the header band with the tabs of its pages on
// top, the one page shown below. It hosts the pages (FrameHost) and draws the band
// (FrameHeader); it hears the server's messages through the decoder-manager client. Enter and
// Escape never close it. User interface thread.
class CFrameLibraryDialog : public CZelDialog,
                            public CDMCommObserver,
                            private IFrameHostView,
                            private IFrameHeaderView {
public:
    static constexpr unsigned kTemplateId = 17005;
    static constexpr int kProgressBarId = 17015;
    // The tab links move down this far from their template places when the dialog starts.
    static constexpr int kTabLinkDrop = 61;
    static constexpr COLORREF kTabBackColor = 0x0A0EA9;
    static constexpr COLORREF kTabTextColor = 0xFFFFFF;

    // Registers the template of the id; the id.
    static unsigned RegisterTemplate();

    // None is owned; the dialog observes the decoder-manager client while it lives.
    CFrameLibraryDialog(CBaseModule* module, CData* store, CFrameLibraryChildWnd* window,
                        CDMCommInterface* dmComm);
    ~CFrameLibraryDialog() override;

    // The window was given them again.
    void SetContext(CBaseModule* module, CData* store);

    // Takes the page (not yet shown); false, the page dropped, when the frame holds no more.
    bool AddPage(std::unique_ptr<CFrameLibraryPage> page);
    void SelectPage(size_t index) { m_host.SelectPage(index); }
    bool RouteCommand(uint32_t command) { return m_host.RouteCommand(command); }
    void RemoveAllPages() { m_host.RemoveAllPages(); }
    void ToggleHeader() { m_host.ToggleHeader(); }

    void OnConnected() { m_host.OnConnected(); }
    void OnDisconnected() { m_host.OnDisconnected(); }
    void OnDataReady() { m_host.OnDataReady(); }
    void OnActiveRunChanged(CBaseRun* run);
    void OnLogItem(const CLogItem& item) { m_host.OnLogItem(item); }
    void OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                            uint32_t state) {
        m_host.OnConnectionNotice(moduleId, process, computer, state);
    }
    void OnHotKey(uint32_t keyCode, int64_t timeUs) { m_host.OnHotKey(keyCode, timeUs); }
    bool CanClose() { return m_host.CanClose(); }
    bool HasPages() const { return m_host.HasPages(); }

    FrameHost& Host() { return m_host; }
    FrameHeader& Header() { return m_header; }
    CZelLink* GetTabLink(size_t index) const { return m_tabLinks[index]; }
    QProgressBar* GetProgressBar() const { return m_progressBar; }
    // Rebuilds the band's picture for the current width and tab.
    void BuildHeaderPicture() override;

    // CDMCommObserver: the server's message to the operator.
    void OnOperatorNotice(const std::string& key) override;

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnTimer(uint32_t id) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IFrameHostView
    void ShowFrame(bool show) override;
    bool HasTabLink(size_t index) const override;
    int GetTabLinkBottom(size_t index) const override;
    void InitTabLink(size_t index, const std::string& caption) override;
    void ShowTabLink(size_t index, bool show) override;
    void SetTabLinkPicture(size_t index, int picture) override;
    void CreatePageWindow(IFrameLibraryPage& page) override;
    void DestroyPageWindow(IFrameLibraryPage& page) override;
    void PlacePage(IFrameLibraryPage& page, int top) override;
    void ShowPage(IFrameLibraryPage& page, bool show) override;
    void SetHeaderText(size_t index, const std::string& text) override;
    void StopWatchdog() override { m_header.StopWatchdog(); }
    void CaptureConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                                 uint32_t state) override {
        m_header.CaptureConnectionNotice(moduleId, process, computer, state);
    }
    void SetTitle(const std::string& title) override;
    void InvalidateFrame() override;
    void RedrawFrame() override;
    CZelMenu* GetMainMenu() override;
    void RedrawMenuBar() override;

    // IFrameHeaderView
    void SetTimer(uint32_t id, unsigned periodMs) override { ZWnd::SetTimer(id, periodMs); }
    void KillTimer(uint32_t id) override { ZWnd::KillTimer(id); }
    void ShowProgressBar(bool show) override;
    void SetProgressPosition(int position) override;
    void InvalidateHeaderTexts() override;
    void CloseConnection(ComputerId computer, uint32_t process) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        unsigned type) override;

    CMainFrame* MainFrame() const;
    std::string ServerName() const;

    CBaseModule* m_module;
    CData* m_store;
    CFrameLibraryChildWnd* m_window;
    CDMCommInterface* m_dmComm;
    std::array<CZelLink*, FrameHost::kMaxPages> m_tabLinks{};  // children of the dialog
    QProgressBar* m_progressBar = nullptr;                      // a child of the dialog
    QImage m_headerPicture;
    FrameHost m_host;
    FrameHeader m_header;
};
