/*
 * Drives a real tray view and its presenter together, with a small host that reports a settable
 * console count and counts shutdown requests. The fixture loads the English texts, makes them
 * current, and then ties presenter and view to each other. A menu click travels from the view to
 * the presenter, which opens the question through the view, and only a Yes reaches the host. The
 * tests call RebuildMenu themselves instead of opening the menu.
 */
#include "server/tray/QtTrayView.h"

#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "server/app/TrayPresenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <memory>

namespace {

class FakeHost : public TrayPresenter::Host {
public:
    int32_t GetLocalConnections() const override { return local; }
    int32_t GetRemoteConnections() const override { return 0; }
    void RequestShutdown() override { ++shutdowns; }

    int32_t local = 0;
    int shutdowns = 0;
};

// The application is built once, on the first call, and then shared by the tests. Qt keeps
// references to argc and argv, so both are static and outlive the call.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "qt_tray_view_tests";
    static char* argv[] = {name, nullptr};
    // The zero keeps a platform already set in the environment. This must run before the
    // constructor below, which picks the platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(argc, argv);
    return application;
}

class QtTrayViewTest : public ::testing::Test {
protected:
    QtTrayViewTest() {
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                                  m_folder.Path().string());
        CLanguages::SetCurrent(&m_languages);
        TrayPresenter::Identity identity;
        identity.productName = "Tramox";
        identity.versionText = "5.9";
        identity.productNumber = 22;
        m_presenter = std::make_unique<TrayPresenter>(m_view, m_host, identity, nullptr);
        m_view.SetPresenter(m_presenter.get());
    }
    // The body runs before the members are destroyed, so the current languages pointer is cleared
    // while m_languages still exists.
    ~QtTrayViewTest() override { CLanguages::SetCurrent(nullptr); }

    // The question's answer, as if the operator clicked the button.
    void Answer(QMessageBox::StandardButton button) {
        QMessageBox* question = m_view.GetQuestion();
        ASSERT_NE(question, nullptr);
        question->button(button)->click();
        QApplication::processEvents();
    }

    // Before any widget.
    QApplication& m_application = Application();
    TempDir m_folder;
    CLanguages m_languages;
    FakeHost m_host;
    QtTrayView m_view;
    std::unique_ptr<TrayPresenter> m_presenter;
};

TEST_F(QtTrayViewTest, MenuIsBuiltFromThePresenterEachTimeItOpens) {
    m_view.RebuildMenu();
    QList<QAction*> actions = m_view.GetMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text().toStdString(), "&Start Tramox Console");
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_EQ(m_view.GetMenu()->defaultAction(), actions[0]);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text().toStdString(), "&Exit Tramox Server");

    // A console of this computer runs: the first item is grayed.
    m_host.local = 1;
    // The host is asked again on a rebuild, so the list of actions is fetched anew too.
    m_view.RebuildMenu();
    actions = m_view.GetMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(m_view.GetMenu()->defaultAction(), nullptr);
}

TEST_F(QtTrayViewTest, ExitAsksAndOnlyYesStopsTheServer) {
    m_view.RebuildMenu();
    m_view.GetMenu()->actions()[2]->trigger();
    QMessageBox* question = m_view.GetQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle().toStdString(), "Tramox Server 5.9");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the question free.
    EXPECT_EQ(question->text().toStdString().rfind("Close Tramox server?", 0), 0u);
    EXPECT_EQ(static_cast<QAbstractButton*>(question->defaultButton()),
              question->button(QMessageBox::No));
    EXPECT_TRUE(m_presenter->IsAsking());

    Answer(QMessageBox::No);
    EXPECT_FALSE(m_presenter->IsAsking());
    EXPECT_EQ(m_host.shutdowns, 0);

    // The No answer has ended the first question, so a second one can be asked, this time without
    // the menu.
    m_presenter->AskCloseServer();
    Answer(QMessageBox::Yes);
    EXPECT_EQ(m_host.shutdowns, 1);
}

TEST_F(QtTrayViewTest, IconCarriesTheTip) {
    m_presenter->Show();
    EXPECT_EQ(m_view.GetIcon()->toolTip().toStdString(), "Tramox Server 5.9");
    m_presenter->Hide();
    EXPECT_FALSE(m_view.GetIcon()->isVisible());
}

}  // namespace
