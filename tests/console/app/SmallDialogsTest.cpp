// The splash window, the about box and the language, appliance and password dialogs as windows:
// what they send to a fake kernel, their closing rules, and their pictures.
#include "console/app/AboutDlg.h"
#include "console/app/LanguageDialog.h"
#include "console/app/SetKTXConnectionDialog.h"
#include "console/app/SetPasswordDialog.h"
#include "console/app/SplashDlg.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/Message.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZResources.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/RecordingKernelObserver.h"
#include "tests/fakes/TestPackage.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The product's identity with the names the dialogs show.
class ProductPackage : public CTestPackage {
public:
    ProductPackage() {
        m_productName = "Tramox";
        m_releaseName = "2026-12-15";
    }
};

// Holds everything the dialogs reach through static "current" pointers, plus a fake message box
// and a recording kernel, so each test can count what was asked and what was sent.
class SmallDialogsTest : public ::testing::Test {
protected:
    // The application object comes first because no widget can be created without it. Languages 7
    // and 31 deliberately share the name Deutsch, which gives the language dialog a duplicate to
    // fold into one entry. The three SetCurrent calls must precede any dialog, since the tests
    // pass none of these objects to the constructors.
    SmallDialogsTest() {
        OffscreenApplication::Get();
        const auto english = GetEnglishTexts();
        m_languages.LoadLanguages(english.data(), english.size(), "/nonexistent");
        m_languages.AddLanguage(7, 0, "Deutsch", "/nonexistent/de.lang");
        m_languages.AddLanguage(31, 0, "Deutsch", "/nonexistent/de-ch.lang");
        CLanguages::SetCurrent(&m_languages);
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        CPackage::SetCurrent(&m_package);
    }
    // The body runs before the members are destroyed, so the static pointers are reset while their
    // targets still exist. Clearing the process-wide resources keeps the empty mask registered by
    // one test from reaching the next.
    ~SmallDialogsTest() override {
        CPackage::SetCurrent(nullptr);
        CZelStyleTable::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
        ZResources::Instance().Clear();
    }

    // sendEvent delivers at once, so the dialog has already handled the key when this returns, and
    // the event may live on the stack. Only the press is sent, without a release.
    static void Press(QWidget& target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
    }

    CLanguages m_languages;
    CZelStyleTable m_styles;
    ProductPackage m_package;
    FakeServices m_services;
    RecordingKernelObserver m_kernel;
};

}  // namespace

TEST_F(SmallDialogsTest, TheSplashIsShapedIgnoresEnterAndEscapeAndClosesByItself) {
    // The dialog must exist before the timer, which uses it as its context object.
    CSplashDlg splash;
    bool stayedOpen = false;
    // DoModal blocks, so the steps that need an open window are queued first and run inside its
    // event loop. The lambda captures locals by reference, which holds because DoModal returns
    // before they leave scope.
    QTimer::singleShot(0, &splash, [&] {
        Press(splash, Qt::Key_Return);
        Press(splash, Qt::Key_Escape);
        // Recorded here and checked later, because the window has already closed by the time
        // DoModal returns.
        stayedOpen = splash.isVisible();
        const std::string path = Screenshot::Write(splash, "console-app", "splash");
        EXPECT_TRUE(Screenshot::IsNotBlank(path));
    });
    // Nothing in the test closes the window: the two keys are expected to have no effect, so the
    // call returns only when the splash ends itself.
    EXPECT_EQ(splash.DoModal(), IDOK);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(splash.IsShaped());
    EXPECT_EQ(splash.size(), QSize(647, 349));
    // The mask is the region of the window that is visible. The corner pixel must be outside it,
    // while (320, 170), close to the middle of 647 x 349, must be inside.
    EXPECT_FALSE(splash.mask().contains(QPoint(0, 0))) << "the rounded corner lies outside";
    EXPECT_TRUE(splash.mask().contains(QPoint(320, 170)));
}

TEST_F(SmallDialogsTest, ASplashWithoutItsMaskStaysRectangularWithoutAMessage) {
    // An empty picture stands in for a mask that can't be loaded. It has to be registered before
    // InitDialog, which is where the shape is expected to be applied.
    ZResources::Instance().RegisterPicture(CSplashDlg::kMask, std::string());
    CSplashDlg splash;
    splash.InitDialog();
    EXPECT_FALSE(splash.IsShaped());
    // In Qt an empty mask region means that none is set, so the whole rectangle is shown.
    EXPECT_TRUE(splash.mask().isEmpty());
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(SmallDialogsTest, TheAboutBoxShowsTheProductAndClosesOnAnyKey) {
    CAboutDlg about("Administration");
    about.InitDialog();
    about.show();
    // The cast gives null both for a missing control and for one that isn't a label, so the ASSERT
    // stops the test before the pointer is used.
    const auto* title = dynamic_cast<QLabel*>(about.GetDlgItem(252));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Administration");
    EXPECT_EQ(title->font().pixelSize(), 21);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(dynamic_cast<QLabel*>(about.GetDlgItem(181))->text(), "5.9");
    EXPECT_EQ(dynamic_cast<QLabel*>(about.GetDlgItem(233))->text(), "Build 1234");
    EXPECT_EQ(dynamic_cast<QLabel*>(about.GetDlgItem(214))->text(),
              QString::fromUtf8("Copyright \xC2\xA9 2022 Tramox"));
    // The box is the size of the splash picture plus two heights of the OK button. A button 30
    // pixels high would give 349 + 60 = 409. Reading the height from the control keeps the check
    // independent of the style in use.
    EXPECT_EQ(about.size(), QSize(647, 349 + 2 * about.GetDlgItem(IDOK)->height()));
    const std::string path = Screenshot::Write(about, "console-app", "about");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
    // A plain letter is used because Return and Escape close ordinary dialogs anyway and would
    // prove nothing about other keys.
    QTimer::singleShot(0, &about, [&] { Press(about, Qt::Key_A); });
    EXPECT_EQ(about.DoModal(), IDOK);
}

TEST_F(SmallDialogsTest, TheLanguageDialogListsNamesOnceAndSendsOnlyAChange) {
    CLanguageDialog dialog;
    dialog.SetKernelObserver(&m_kernel);
    dialog.InitDialog();
    CUTF8ComboBox& box = dialog.Languages();
    std::vector<std::string> names;
    for (int i = 0; i < box.GetCount(); ++i) {
        std::string name;
        box.GetLBTextUtf8(i, name);
        names.push_back(name);
    }
    // The fixture added two languages with this name, so a count of 2 would mean that the list
    // isn't folded by name.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Deutsch"), 1);
    // The item data carries the language id, so the selection is checked by id and not by its
    // position in the list.
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), CLanguages::kEnglish);
    dialog.show();
    const std::string path = Screenshot::Write(dialog, "console-app", "language");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    dialog.accept();
    EXPECT_TRUE(m_kernel.Ids().empty()) << "the current language again: nothing sent";

    // A second dialog makes the real change. Both report to the same recorder, so the final
    // comparison also covers the first one: exactly one message from the two together.
    CLanguageDialog other;
    other.SetKernelObserver(&m_kernel);
    other.InitDialog();
    other.Languages().SetCurSel(other.Languages().FindStringExactUtf8(-1, "Deutsch"));
    other.accept();
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kSelectLanguage});
}

TEST_F(SmallDialogsTest, NoToTheRestartQuestionKeepsTheChoiceAndYesSendsIt) {
    CSetKTXConnectionDialog dialog;
    dialog.SetKernelObserver(&m_kernel);
    bool openAfterNo = false;
    int choiceAfterNo = -1;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.Choice().SetCurSel(1);
        // The answers are used in order, No for the first accept and Yes for the second, so they
        // must be set before either call.
        m_services.messageBox.answers = {IDNO, IDYES};
        dialog.accept();
        openAfterNo = dialog.isVisible();
        // Read before the second accept, to show the state that the No alone left behind.
        choiceAfterNo = dialog.Choice().GetCurSel();
        const std::string path = Screenshot::Write(dialog, "console-app", "appliance");
        EXPECT_TRUE(Screenshot::IsNotBlank(path));
        dialog.accept();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(choiceAfterNo, 1) << "the new choice stays selected";
    // One question for each accept. Together with the single kernel message below, this shows that
    // the refused attempt sent nothing.
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm Server Settings");
    EXPECT_EQ(m_services.messageBox.shown[0].style, unsigned{MB_YESNO | MB_ICONWARNING});
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kKtxConnection});
}

TEST_F(SmallDialogsTest, TheApplianceDialogStartsOnTheServersFeature) {
    // The feature is set before the dialog is built, because the dialog takes its starting choice
    // from the package. Accepting that same choice is no change, so neither a question nor a
    // message follows.
    m_package.SetFeature(CSetKTXConnectionDialog::kApplianceFeature, 1);
    CSetKTXConnectionDialog dialog;
    dialog.SetKernelObserver(&m_kernel);
    dialog.InitDialog();
    EXPECT_EQ(dialog.Choice().GetCurSel(), 1);
    dialog.accept();
    EXPECT_TRUE(m_services.messageBox.shown.empty()) << "unchanged: no question";
    EXPECT_TRUE(m_kernel.Ids().empty());
}

TEST_F(SmallDialogsTest, APasswordMismatchKeepsTheDialogOpenWithTheTextsAsTyped) {
    CSetPasswordDialog dialog;
    dialog.SetKernelObserver(&m_kernel);
    bool openAfterMismatch = false;
    std::string typed, confirmed;
    bool editsStartDisabled = false;
    QTimer::singleShot(0, &dialog, [&] {
        // Taken before the box is ticked, as the click is what enables the two edits.
        editsStartDisabled = !dialog.Password().isEnabled() && !dialog.Confirmation().isEnabled();
        dialog.Protect().click();
        dialog.Current().setText("old");
        dialog.Password().setText("s3cret");
        dialog.Confirmation().setText("s3cr3t");
        const std::string path = Screenshot::Write(dialog, "console-app", "password");
        EXPECT_TRUE(Screenshot::IsNotBlank(path));
        dialog.accept();
        openAfterMismatch = dialog.isVisible();
        // Both texts are read before the confirmation is corrected, otherwise the test couldn't
        // tell whether the dialog had altered them.
        typed = dialog.Password().GetWindowTextUtf8();
        confirmed = dialog.Confirmation().GetWindowTextUtf8();
        dialog.Confirmation().setText("s3cret");
        dialog.accept();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(editsStartDisabled);
    EXPECT_TRUE(openAfterMismatch);
    EXPECT_EQ(typed, "s3cret");
    EXPECT_EQ(confirmed, "s3cr3t");
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // "s3c" begins both "s3cret" and "s3cr3t", so one search rules out either text appearing whole
    // in the message.
    EXPECT_EQ(m_services.messageBox.shown[0].text.find("s3c"), std::string::npos)
        << "no password is shown";
    // Two accepts but one message: the mismatch sent nothing, and only the corrected pair went
    // out.
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kRemotePassword});
}

// Two empty texts are equal, so they count as a match. No warning appears, and the password
// message is still sent.
TEST_F(SmallDialogsTest, TickedWithEmptyEditsSetsAnEmptyPassword) {
    CSetPasswordDialog dialog;
    dialog.SetKernelObserver(&m_kernel);
    dialog.InitDialog();
    dialog.Protect().click();
    EXPECT_TRUE(dialog.Password().isEnabled());
    dialog.accept();
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kRemotePassword});
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}
