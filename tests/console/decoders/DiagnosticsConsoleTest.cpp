// The diagnostics console function with the decoder folder's windows registered: its window in
// the main frame shows the real data page once the server's result manager is connected, over
// the module's own client, and the page lists the server's events and, for one chosen, its runs.
#include "console/app/ConsoleApp.h"
#include "console/app/ConsolePreset.h"
#include "console/app/Diagnostics.h"
#include "console/app/DialogFactory.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/MainFrame.h"
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMRunComboBox.h"
#include "console/decoders/DataPage.h"
#include "console/decoders/DecoderDialogs.h"
#include "core/comm/RMComm.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/kernel/Message.h"
#include "tests/console/app/AdminServerScript.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/DebugCapture.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The module info in Connect and the script in m_server both use this id, so the announced modules
// and the scripted answers belong to one server.
constexpr ComputerId kServer = 0x5E5E5E;
// Event ids here carry the top bit and the run id the bit below it, so kCup and kFinal differ
// although both end in 1.
constexpr uint32_t kCup = 0x80000001;
constexpr uint32_t kHeat = 0x80000002;
constexpr uint32_t kFinal = 0x40000001;

// A test goes through three stages: SetUp builds the console without a module, Start makes and
// starts the module, and Connect lets the server appear. They are separate so that a test can look
// at the window before the connection.
class DiagnosticsConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApplication::Get();
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        // The current language and package point at members of this fixture, so TearDown sets both
        // back to null before those members are destroyed.
        CLanguages::SetCurrent(&m_languages);
        CPackage::SetCurrent(&m_package);
        RegisterDecoderDialogs();
        m_app = std::make_unique<CConsoleApp>();
        m_app->CreateMainFrame();
        ASSERT_TRUE(m_app->CreatePresets(""));
    }
    void TearDown() override {
        // The module goes before the app: its factory came from a preset the app holds, and its
        // window sits in the app's main frame.
        m_module.reset();
        m_app.reset();
        // What RegisterDecoderDialogs registered goes, so other cases see the factory as before.
        CDialogFactory::UnregisterPage(CDiagnostics::kPageFactory);
        CDialogFactory::UnregisterDialog("CDecoderPassingDialog");
        CPackage::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
    }

    // The module of the "diagnostics" preset, made and started as the kernel does it.
    void Start() {
        for (const auto& preset : m_app->GetPresets()) {
            if (preset->keyword == "diagnostics") {
                m_module = preset->modules[0].factory();
            }
        }
        // Without a preset of that keyword the pointer stays null, and Start ends here instead of
        // binding a null module.
        ASSERT_NE(m_module, nullptr);
        CBaseModule::KernelHooks hooks;
        // Messages the module sends to the kernel are dropped and answered with 1; the server's
        // side comes in through m_server instead.
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        // Each setting yields the caller's default and false, so the outcome does not depend on
        // stored settings.
        hooks.kernelGetSetting = [](const std::string&, std::string& value,
                                    const std::string& defaultValue) {
            value = defaultValue;
            return false;
        };
        m_module->Bind(reinterpret_cast<CModuleContainer*>(m_module.get()), CDiagnostics::kModuleId,
                       std::move(hooks));
        m_module->OnStart();
    }
    void Connect() {
        for (uint16_t module : {3, 4, 5}) {
            m_module->OnModuleInfo(module, AdminServerScript::kProcess, kServer, 1);
        }
        AdminServerScript::Data data;
        data.tracks = {{1, "Circuit"}};
        // The cup is the heat's parent and the run belongs to the heat, so the run sits two levels
        // below the cup.
        data.events = {{0x80000000, "Competitor Database"},
                       {kCup, "Spring Cup", AdminServerScript::kNoParent, 1, 0, 1000},
                       {kHeat, "Juniors", kCup, 1}};
        data.runs = {{kFinal, kHeat}};
        m_server.Connect(AdminServerScript::kResultManager, data);
    }
    // Returns the first sub-window of the wanted type, or null if the main frame has none.
    CFrameLibraryChildWnd* Window() {
        for (QMdiSubWindow* child : m_app->GetMainFrame()->MdiArea().subWindowList()) {
            if (auto* window = dynamic_cast<CFrameLibraryChildWnd*>(child)) {
                return window;
            }
        }
        return nullptr;
    }

    CLanguages m_languages;
    CTestPackage m_package;
    TestProfile m_profile;
    std::unique_ptr<CConsoleApp> m_app;
    std::unique_ptr<CBaseModule> m_module;
    // Messages go to whatever m_module holds when they arrive, so Start has to come before
    // Connect.
    AdminServerScript m_server{kServer,
                               [this](CMessage& message) { m_module->HandleMessage(message); }};
};

TEST_F(DiagnosticsConsoleTest, TheConsoleFunctionShowsTheDataPageOverItsOwnClient) {
    // Captures from before the start, so the check at the end also covers messages logged while
    // the page is built.
    DebugCapture log;
    m_app->GetMainFrame()->resize(1400, 800);
    m_app->GetMainFrame()->show();
    Start();
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->HasPages()) << "no page before the connection";
    Connect();
    ASSERT_TRUE(Window()->HasPages());
    CDataPage* page = nullptr;
    // findChildren searches all levels below the window, so the page is found however deeply it is
    // nested.
    for (QWidget* child : Window()->findChildren<QWidget*>()) {
        if (auto* dataPage = dynamic_cast<CDataPage*>(child)) {
            page = dataPage;
        }
    }
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetCaption(), "Diagnostics");

    // The server's events are listed; choosing the cup lists its runs.
    int cup = -1;
    // Looks the cup up by item data, which leaves its position and text open; -1 means it is not
    // listed.
    for (int i = 0; i < page->EventCombo().GetCount(); ++i) {
        if (page->EventCombo().GetItemData(i) == kCup) {
            cup = i;
        }
    }
    ASSERT_GE(cup, 0);
    page->EventCombo().SetCurSel(cup);
    page->OnEventComboChanged(cup);
    EXPECT_EQ(page->Presenter().GetEventId(), kCup);
    int final = -1;
    for (int i = 0; i < page->RunCombo().GetCount(); ++i) {
        if (page->RunCombo().GetItemData(i) == kFinal) {
            final = i;
        }
    }
    // The final belongs to the heat, so finding it here shows that the cup's list includes runs of
    // its child event.
    ASSERT_GE(final, 0);
    page->RunCombo().SetCurSel(final);
    page->OnRunComboChanged(final);
    EXPECT_EQ(page->Presenter().GetRunId(), kFinal);

    const std::string shot =
        Screenshot::Write(*m_app->GetMainFrame(), "decoders", "diagnostics-console");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
    for (const char* fault : {"resource missing", "Unable to load", "page not built"}) {
        EXPECT_FALSE(log.AnyStartsWith(fault)) << log.Text();
    }
}

}  // namespace
