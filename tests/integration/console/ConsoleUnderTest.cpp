/*
 * Runs the operator console inside the test process and lets a test wait on it and look into its
 * windows. The constructor prepares the process (environment, Qt application, page factories,
 * helpers) before it makes the CConsoleApp; Start then brings the console up, and End closes it.
 * Waits go through RunUntil, which turns the event loop while it polls a condition. The accessors
 * keep no pointers: they look up frame, window, dialog and page afresh and give null or zero when
 * a link in that chain is absent.
 */
#include "tests/integration/console/ConsoleUnderTest.h"

#include "console/app/ConsoleApp.h"
#include "console/app/DialogFactory.h"
#include "console/app/FrameHost.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/app/RegistrationPage.h"
#include "console/app/ResultPage.h"
#include "console/championship/ChampionshipPage.h"
#include "console/program/ConsoleSubsystems.h"
#include "console/setup/EventWizardDialog.h"
#include "console/setup/SystemSetupPage.h"
#include "console/ui/ZelMenuStyle.h"
#include "platform/archive/IArchiver.h"
#include "tests/console/kit/ArchiverStandIn.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/integration/console/PageAdditions.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestTimeScale.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

namespace {

// How often a wait looks at its condition.
constexpr int kLookMs = 10;

}  // namespace

// Cancels every event wizard as it is shown, as the operator would.
class EventWizardCanceller : public QObject {
public:
    // Counts Show events and not dialogs, so a wizard shown twice counts twice; it goes up before
    // the wizard is actually rejected.
    int cancelled = 0;
    bool on = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (on && event->type() == QEvent::Show) {
            if (auto* wizard = dynamic_cast<CEventWizardDialog*>(watched)) {
                ++cancelled;
                // The Show event arrives while the dialog is still being shown; in a modal run, a
                // reject at that point would come before the dialog's own loop starts and could
                // not end it. The zero timer puts it off to the next turn of the loop, and with
                // the wizard as context the call lapses if the wizard is destroyed first.
                QTimer::singleShot(0, wizard, [wizard] { wizard->reject(); });
            }
        }
        // False lets the event go on to its receiver; this filter sees the events of the whole
        // application and must swallow none.
        return false;
    }
};

std::chrono::milliseconds ConsoleUnderTest::Wait() {
    return ScaledTimeout(std::chrono::seconds(30));
}

std::map<std::string, std::string> ConsoleUnderTest::Environment(const std::filesystem::path& data,
                                                                 uint16_t serverPort,
                                                                 uint16_t discoveryPort) {
    // The console's own kernel takes no connections of its own here, and times of day are
    // universal time as at the race's server.
    return {{"TRAMOX_DATA", data.string()},
            {"TRAMOX_SERVER_PORT", std::to_string(serverPort)},
            {"TRAMOX_CONNECTION_PORT", "0"},
            {"TRAMOX_TIME_SERVICE_PORT", "0"},
            {"TRAMOX_PRACTICE_FEED_PORT", "0"},
            {"TRAMOX_DISCOVERY_PORT", std::to_string(discoveryPort)},
            {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"TZ", "UTC"}};
}

ConsoleUnderTest::ConsoleUnderTest(const std::filesystem::path& data, uint16_t serverPort,
                                   uint16_t discoveryPort) {
    for (const auto& [name, value] : Environment(data, serverPort, discoveryPort)) {
        // The 1 overwrites values already set, so a second console in the same process gets its
        // own data folder and ports and not those of the one before.
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Makes the C library take up the TZ just set. The environment also has to stand before the
    // next line, because Qt reads QT_QPA_PLATFORM when the application object is created.
    tzset();
    OffscreenApplication::Get();
    // As the program's main sets its application up.
    static bool styled = [] {
        // Inside the static's initializer, so it runs once per process however many consoles are
        // made. Qt takes ownership of the style.
        QApplication::setStyle(new ZelMenuStyle);
        QApplication::setQuitOnLastWindowClosed(false);
        return true;
    }();
    (void)styled;
    // As the program's main does, before the console starts.
    RegisterConsoleSubsystems();
    // Kept after RegisterConsoleSubsystems so that this factory is the last one given for the
    // page.
    CDialogFactory::RegisterPage(CMain::kSystemSetupPage, [](const DialogArgs& args) {
        return CSystemSetupPage::Create(args, std::make_unique<ArchiverStandIn>(false));
    });
    m_eventWizards = std::make_unique<EventWizardCanceller>();
    // Installed on the application object, the filter sees every window's events, and it is in
    // place before the console starts and can open a wizard by itself.
    QCoreApplication::instance()->installEventFilter(m_eventWizards.get());
    m_log = std::make_unique<DebugCapture>();
    m_services = std::make_unique<FakeServices>();
    m_pages = std::make_unique<PageAdditions>();
    // Made last, so that the log, the services and the page counts are there for all the console
    // does from its construction on.
    m_app = std::make_unique<CConsoleApp>();
}

ConsoleUnderTest::~ConsoleUnderTest() {
    if (!m_ended) {
        std::string why;
        End(why);
    }
    // The console goes first, while the helpers it may still use exist; the log goes last and so
    // outlasts the others.
    m_app.reset();
    m_pages.reset();
    m_eventWizards.reset();
    m_services.reset();
    m_log.reset();
}

bool ConsoleUnderTest::Start(const std::string& commandLine, std::string& why) {
    if (!m_app->InitInstance(commandLine)) {
        why = "start-up ended the console with status " + std::to_string(m_app->GetExitStatus());
        // Counts as ended, so that neither End nor the destructor calls ExitInstance after a
        // failed start.
        m_ended = true;
        return false;
    }
    return true;
}

bool ConsoleUnderTest::RunUntil(const std::function<bool()>& condition,
                                std::chrono::milliseconds timeout) {
    // A condition that already holds returns at once, without running any events.
    if (condition()) {
        return true;
    }
    // The console's own event loop runs meanwhile, idle when it has nothing to do, so that its
    // processor time is its own and not the wait's.
    const auto deadline = std::chrono::steady_clock::now() + ScaledTimeout(timeout);
    QEventLoop loop;
    QTimer look;
    bool held = false;
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The condition is looked at before the clock, so one that comes true by the last look
        // still counts. Even with a time-out of 0 the loop runs until the first look, about 10 ms
        // later.
        held = condition();
        if (held || std::chrono::steady_clock::now() >= deadline) {
            loop.quit();
        }
    });
    look.start(kLookMs);
    loop.exec();
    return held;
}

bool ConsoleUnderTest::WaitForPages(std::string& why) {
    if (RunUntil([this] { return RegistrationPage() != nullptr && ResultPage() != nullptr; })) {
        return true;
    }
    // RunUntil's default time-out is the same scaled 30 s as Wait(), so the message names the time
    // really waited.
    why = "after " + std::to_string(Wait().count()) + " ms the console " +
          (Frame() != nullptr && Frame()->isVisible() ? "shows" : "does not show") +
          " its main frame, " + (Main() != nullptr ? "runs" : "does not run") +
          " the administration module, and its window holds " + std::to_string(PageCount()) +
          " pages (registration " + (RegistrationPage() ? "there" : "missing") + ", result " +
          (ResultPage() ? "there" : "missing") + ")";
    return false;
}

bool ConsoleUnderTest::End(std::string& why) {
    if (m_ended) {
        return true;
    }
    // Set before the close begins, so that the destructor does not close a second time, even after
    // a time-out. Later calls return true at once and leave why alone.
    m_ended = true;
    CMainFrame* frame = Frame();
    // Without a main frame there are no modules to wait for, so only the application's exit
    // remains.
    if (frame == nullptr) {
        m_app->ExitInstance();
        return true;
    }
    // A console that has already shut down, for instance because the test closed its frame, is not
    // asked again.
    if (!frame->IsShutdownComplete()) {
        m_app->RequestClose();
    }
    const bool stopped = RunUntil([frame] { return frame->IsShutdownComplete(); });
    if (!stopped) {
        why = "the console's modules did not all stop after the close";
    }
    // Runs after a time-out too; the result still reports that the modules did not stop.
    m_app->ExitInstance();
    return stopped;
}

CMainFrame* ConsoleUnderTest::Frame() const {
    return m_app ? m_app->GetMainFrame() : nullptr;
}

CFrameLibraryChildWnd* ConsoleUnderTest::Window() const {
    CMainFrame* frame = Frame();
    if (frame == nullptr) {
        return nullptr;
    }
    // The administration module's window is the one child frame it puts into the main frame.
    // The frame windows carry no meta-object of their own: a Qt cast would take any child frame
    // for one.
    for (QWidget* child : frame->findChildren<QWidget*>()) {
        auto* window = dynamic_cast<CFrameLibraryChildWnd*>(child);
        // A window without a module is passed over, as dynamic_cast of null gives null.
        if (window != nullptr && dynamic_cast<CMain*>(window->GetModule()) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

CMain* ConsoleUnderTest::Main() const {
    CFrameLibraryChildWnd* window = Window();
    return window != nullptr ? dynamic_cast<CMain*>(window->GetModule()) : nullptr;
}

// Gives the first page of the type in tab order. The template can stay in this source file because
// it is private and used only here; Page must derive from CFrameLibraryPage for the return to
// compile.
template <typename Page>
CFrameLibraryPage* ConsoleUnderTest::FindPage() const {
    CFrameLibraryChildWnd* window = Window();
    CFrameLibraryDialog* dialog = window != nullptr ? window->GetFrameDialog() : nullptr;
    if (dialog == nullptr) {
        return nullptr;
    }
    const FrameHost& host = dialog->Host();
    for (size_t i = 0; i < host.GetPageCount(); ++i) {
        if (auto* page = dynamic_cast<Page*>(&host.GetPage(i))) {
            return page;
        }
    }
    return nullptr;
}

CFrameLibraryPage* ConsoleUnderTest::RegistrationPage() const {
    return FindPage<CRegistrationPage>();
}

CFrameLibraryPage* ConsoleUnderTest::ResultPage() const {
    return FindPage<CResultPage>();
}

CChampionshipPage* ConsoleUnderTest::ChampionshipPage() const {
    // FindPage returns the base class, so the type is restored here; null stays null.
    return dynamic_cast<CChampionshipPage*>(FindPage<CChampionshipPage>());
}

void ConsoleUnderTest::ShowPage(CFrameLibraryPage* page) const {
    CFrameLibraryChildWnd* window = Window();
    CFrameLibraryDialog* dialog = window != nullptr ? window->GetFrameDialog() : nullptr;
    if (dialog == nullptr || page == nullptr) {
        return;
    }
    FrameHost& host = dialog->Host();
    for (size_t i = 0; i < host.GetPageCount(); ++i) {
        // Compares identity, not kind, so of two pages of one type the given one is selected. A
        // page this window does not hold changes nothing.
        if (&host.GetPage(i) == static_cast<IFrameLibraryPage*>(page)) {
            host.SelectPage(i);
        }
    }
}

size_t ConsoleUnderTest::PageCount() const {
    CFrameLibraryChildWnd* window = Window();
    CFrameLibraryDialog* dialog = window != nullptr ? window->GetFrameDialog() : nullptr;
    return dialog != nullptr ? dialog->Host().GetPageCount() : 0;
}

CFrameLibraryPage* ConsoleUnderTest::Page(size_t index) const {
    CFrameLibraryChildWnd* window = Window();
    CFrameLibraryDialog* dialog = window != nullptr ? window->GetFrameDialog() : nullptr;
    // The index is checked before GetPage, so a test can step through the pages until it gets
    // null.
    if (dialog == nullptr || index >= dialog->Host().GetPageCount()) {
        return nullptr;
    }
    return dynamic_cast<CFrameLibraryPage*>(&dialog->Host().GetPage(index));
}

CBaseEvent* ConsoleUnderTest::CurrentEvent() const {
    CFrameLibraryChildWnd* window = Window();
    CFrameLibraryDialog* dialog = window != nullptr ? window->GetFrameDialog() : nullptr;
    return dialog != nullptr ? dialog->Host().GetCurrentEvent() : nullptr;
}

int ConsoleUnderTest::RegistrationPagesMade() const {
    // Counts pages made, unlike PageCount, which gives those held now: a page that was replaced by
    // another adds to this number but not to that one.
    return m_pages->Registration();
}

int ConsoleUnderTest::ResultPagesMade() const {
    return m_pages->Result();
}

int ConsoleUnderTest::EventWizardsCancelled() const {
    return m_eventWizards->cancelled;
}

void ConsoleUnderTest::CancelEventWizards(bool cancel) {
    // Read when a wizard is shown: switched off, wizards are neither counted nor rejected, but a
    // rejection already queued still runs.
    m_eventWizards->on = cancel;
}

std::string ConsoleUnderTest::Log() const {
    return m_log->Text();
}
