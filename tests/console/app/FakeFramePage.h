#pragma once

#include "console/app/IFrameLibraryPage.h"

#include <string>
#include <vector>

// A page of a frame for tests: it answers with fixed values and writes each notification, as
// "<name>.<operation> <argument>", into a log the test shares between its pages.
class FakeFramePage : public IFrameLibraryPage {
public:
    using Log = std::vector<std::string>;

    FakeFramePage(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    int GetTemplateId() const override { return 900; }
    COLORREF GetAccentColor() override { return 0x10000400; }
    int GetLargeImageId() override { return 901; }
    int GetTabImageId() override { return m_tabImage; }
    std::string GetCaption() override { return "Caption " + m_name; }
    void OnConnected() override { Write("OnConnected"); }
    void OnDisconnected() override { Write("OnDisconnected"); }
    void OnDataReady() override { Write("OnDataReady"); }
    void OnActiveRunChanged(CBaseRun*) override { Write("OnActiveRunChanged"); }
    int OnFrameCommand(uint32_t command) override;
    void OnEventSelected(CBaseEvent* event) override;
    void OnRunSelected(CBaseRun*) override { Write("OnRunSelected"); }
    void OnLogItem(const CLogItem& item) override;
    void OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                            uint32_t state) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;
    bool CanClose() override;
    void OnAttached() override { Write("OnAttached"); }
    void SetContext(CBaseModule* module, CSelectionCallback* callback) override;

    std::string m_name;
    int m_tabImage = 10137;
    // The command the page takes; it ignores the others.
    uint32_t m_ownCommand = 0;
    bool m_canClose = true;
    CBaseModule* m_module = nullptr;
    CSelectionCallback* m_callback = nullptr;

private:
    void Write(const std::string& call) { m_log.push_back(m_name + "." + call); }

    Log& m_log;
};
