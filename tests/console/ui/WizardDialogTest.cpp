// The wizard frame as a window: steps placed over the step area, Enter and Escape inside a step,
// buttons following a step within one poll, the modal result, and its picture.
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelWizardDialog.h"
#include "console/ui/ZelWizardPageCallback.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestPng.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the wizard frame with small steps of its own and checks the order of events through a log
// of strings shared by steps and tests. DoModal does not return before the wizard ends, so each
// modal test first queues a timer callback, which the dialog's event loop then runs to type, press
// keys and click. The fixture must have registered the step template, the captions and the header
// picture before a wizard is built. The last test never goes modal and looks only at the order of
// destruction.
constexpr unsigned kPageTemplate = 29101;
constexpr int kNameEdit = 1001;
constexpr int kHeaderPicture = 29102;

// The button captions compared in the tests come from here, and the label's key is the text of the
// static control in the step template.
const LanguagePair kTexts[] = {
    {"lgTitle_Wizard", "Wizard"},
    {"lgButton_Wiz_Back", "< Back"},
    {"lgButton_Wiz_Next", "Next >"},
    {"lgButton_Finish", "Finish"},
    {"lgButton_OK", "OK"},
    {"lgButton_Cancel", "Cancel"},
    {"lgLabel_Group_Name", "Name of the group:"},
};

// A step with one name box: it may be left once the name is filled in.
class NamePage : public CZelWizardPageCallback {
public:
    // The log is kept by reference and must outlive the step; in these tests it belongs to the
    // fixture, which outlives the wizards.
    NamePage(std::string name, bool finish, std::vector<std::string>& log)
        : CZelWizardPageCallback(kPageTemplate),
          m_name(std::move(name)),
          m_finish(finish),
          m_log(log) {}

    // The cast gives null if the control is missing or no line edit, and the functions below use
    // the result unchecked. The step template must therefore keep an edit with this id.
    QLineEdit* Edit() const { return dynamic_cast<QLineEdit*>(GetDlgItem(kNameEdit)); }

    void ActivatePage(bool current) override {
        if (current)
            m_log.push_back(m_name + " shown");
    }
    // Agrees to every leave, so what holds back a step without a name is CanGoNext. The frame asks
    // here as well in that case, which is why the log can show a leave with an empty name.
    bool OnLeavePage() override {
        m_log.push_back(m_name + " left with " + Edit()->text().toStdString());
        return true;
    }
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return !Edit()->text().isEmpty(); }
    bool CanCancel() override { return true; }
    bool IsFinishPage() override { return m_finish; }
    std::string GetTitle() override { return m_name; }
    std::string GetSubtitle() override { return "Give the " + m_name + " a name."; }

private:
    std::string m_name;
    bool m_finish;
    std::vector<std::string>& m_log;
};

class GroupWizard : public CZelWizardDialog {
public:
    explicit GroupWizard(std::vector<std::string>& log) : m_log(log) {}

    NamePage* Page(size_t index) const { return dynamic_cast<NamePage*>(GetPage(index)); }

protected:
    // The frame calls this hook, not the constructor, so the tests reach for the steps only inside
    // their callbacks, while DoModal is running.
    void AddPages() override {
        SetWindowTextUtf8("Group Wizard");
        HeaderPicture().SetPngImage(kHeaderPicture);
        AddPage(std::make_unique<NamePage>("Group", false, m_log));
        AddPage(std::make_unique<NamePage>("Class", true, m_log));
    }

private:
    std::vector<std::string>& m_log;
};

// A member of a wizard that its step points to; both say when they go.
class StepData {
public:
    explicit StepData(std::vector<std::string>& log) : m_log(log) {}
    ~StepData() { m_log.push_back("data gone"); }

private:
    std::vector<std::string>& m_log;
};

class DataPage : public NamePage {
public:
    DataPage(StepData& data, std::vector<std::string>& log)
        : NamePage("Data", true, log), m_data(data), m_log(log) {}
    ~DataPage() override { m_log.push_back("step gone"); }

    StepData& Data() const { return m_data; }

private:
    StepData& m_data;
    // The base keeps its reference private, so the destructor needs one of its own.
    std::vector<std::string>& m_log;
};

class DataWizard : public CZelWizardDialog {
public:
    explicit DataWizard(std::vector<std::string>& log) : m_data(log) {
        // The member is built before this body runs, so the step gets a reference to a finished
        // object.
        AddPage(std::make_unique<DataPage>(m_data, log));
    }
    // Members are destroyed after this body but before the base class, which holds the steps.
    // Without this call a step would outlive the data it refers to, and the log would read "data
    // gone" first.
    ~DataWizard() override { RemovePages(); }

protected:
    // The step was added in the constructor already; adding it here as well would give the wizard
    // two.
    void AddPages() override {}

private:
    StepData m_data;
};

// Sends the key directly to the widget, so it needs no focus and has been handled when the call
// returns.
void Press(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

class WizardDialogTest : public ::testing::Test {
protected:
    WizardDialogTest() {
        OffscreenApplication::Get();
        m_languages.LoadLanguages(kTexts, std::size(kTexts), "/nonexistent");
        // The current languages are a shared pointer to this fixture's member, so the destructor
        // has to reset it before the member goes.
        CLanguages::SetCurrent(&m_languages);
        ZDialogTemplate page;
        page.id = kPageTemplate;
        page.rect = {0, 0, 370, 208};
        using Kind = ZDialogTemplate::Kind;
        page.controls = {
            {1000, Kind::kStatic, "lgLabel_Group_Name", {10, 12, 100, 22}},
            {kNameEdit, Kind::kEdit, "", {105, 10, 300, 24}},
        };
        ZResources::Instance().RegisterDialog(page);
        TestPng picture;
        picture.width = picture.height = 48;
        // A gradient over the whole picture. The largest samples are 40 + 4 * 47 = 228 and 90 + 3
        // * 47 = 231, so both stay within eight bits.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                picture.samples.insert(picture.samples.end(),
                                       {uint32_t(40 + 4 * x), uint32_t(90 + 3 * y), 200u});
        ZResources::Instance().RegisterPicture(kHeaderPicture, picture.Encode());
    }
    ~WizardDialogTest() override {
        CLanguages::SetCurrent(nullptr);
        ZResources::Instance().Clear();
    }

    CLanguages m_languages;
    FakeServices m_services;
    std::vector<std::string> m_log;
};

}  // namespace

TEST_F(WizardDialogTest, EnterInAStepActsAsNextAndEscapeCancels) {
    GroupWizard wizard(m_log);
    std::vector<int> shown;
    // The zero timer fires once DoModal runs its event loop. The wizard is its context object, so
    // Qt drops the callback if the wizard is destroyed first.
    QTimer::singleShot(0, &wizard, [&] {
        NamePage* first = wizard.Page(0);
        Press(first->Edit(), Qt::Key_Return);  // empty name: the step may not be left
        shown.push_back(wizard.GetCurrentIndex());
        first->Edit()->setText("Karts");
        Press(first->Edit(), Qt::Key_Return);
        shown.push_back(wizard.GetCurrentIndex());
        Press(wizard.Page(1)->Edit(), Qt::Key_Escape);
    });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
    // The first leave is the refused one with an empty name. There is none for "Class": Escape
    // ends the wizard without asking the step whether it may be left.
    EXPECT_EQ(m_log, (std::vector<std::string>{"Group shown", "Group left with ",
                                               "Group left with Karts", "Class shown"}));
}

TEST_F(WizardDialogTest, ButtonsFollowTheStepWithinOnePollAndFinishEndsWithOk) {
    GroupWizard wizard(m_log);
    bool nextFollowed = false;
    std::string firstCaption, lastCaption;
    // These start as the opposite of what is expected, so the checks after DoModal fail if the
    // callback never got as far as setting them.
    bool backOnFirst = true, backOnLast = false;
    QTimer::singleShot(0, &wizard, [&] {
        EXPECT_EQ(wizard.GetWindowTextUtf8(), "Group Wizard");
        EXPECT_EQ(wizard.TitleStatic().GetWindowTextUtf8(), "Group");
        EXPECT_EQ(wizard.SubtitleStatic().GetWindowTextUtf8(), "Give the Group a name.");
        EXPECT_FALSE(wizard.HeaderPicture().Picture().IsEmpty());
        // The step must cover exactly the placeholder control that marks the step area in the
        // frame's template.
        EXPECT_EQ(wizard.Page(0)->geometry(),
                  wizard.GetDlgItem(CZelWizardDialog::kPageFrameId)->geometry());
        EXPECT_TRUE(wizard.Page(0)->isVisible());
        EXPECT_FALSE(wizard.Page(1)->isVisible());
        EXPECT_FALSE(wizard.NextButton().isEnabled());
        // The step tells nobody that its name was typed: the poll sees it.
        wizard.Page(0)->Edit()->setText("Karts");
        // Waiting handles events inside the callback, so the frame's poll gets its turn although
        // the dialog's own loop is held up here.
        nextFollowed = ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); });
        firstCaption = wizard.NextButton().GetWindowTextUtf8();
        // The step itself always allows going back, so it is the frame that keeps the button
        // disabled on the first step.
        backOnFirst = wizard.BackButton().isEnabled();
        const std::string path = Screenshot::Write(wizard, "console-ui", "wizard");
        EXPECT_TRUE(Screenshot::IsNotBlank(path));
        wizard.NextButton().click();
        wizard.Page(1)->Edit()->setText("Senior");
        // Qt ignores click() on a disabled button, so the poll must have noticed the name before
        // Finish is pressed; otherwise DoModal would not return.
        ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); });
        lastCaption = wizard.NextButton().GetWindowTextUtf8();
        backOnLast = wizard.BackButton().isEnabled();
        wizard.NextButton().click();
    });
    EXPECT_EQ(wizard.DoModal(), IDOK);
    EXPECT_TRUE(nextFollowed);
    EXPECT_EQ(firstCaption, "Next >");
    EXPECT_EQ(lastCaption, "Finish");
    EXPECT_FALSE(backOnFirst);
    EXPECT_TRUE(backOnLast);
    // Finishing asks the last step to leave as Next does, with the name typed into it.
    EXPECT_EQ(m_log.back(), "Class left with Senior");
}

TEST_F(WizardDialogTest, CancellingAllModalDialogsEndsTheWizard) {
    GroupWizard wizard(m_log);
    QTimer::singleShot(0, &wizard, [] { CZelDialog::CancelAllModalDialogs(); });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    // The wizard must also have taken itself off the stack of modal dialogs by the time DoModal
    // returns.
    EXPECT_TRUE(CZelDialog::ModalStack().empty());
}

TEST_F(WizardDialogTest, BackReturnsToTheEarlierStep) {
    GroupWizard wizard(m_log);
    QTimer::singleShot(0, &wizard, [&] {
        wizard.Page(0)->Edit()->setText("Karts");
        wizard.NextButton().click();
        wizard.BackButton().click();
        EXPECT_EQ(wizard.GetCurrentIndex(), 0);
        EXPECT_TRUE(wizard.Page(0)->isVisible());
        EXPECT_FALSE(wizard.Page(1)->isVisible());
        // Going back shows the same step object again, so the name typed earlier is still there.
        EXPECT_EQ(wizard.Page(0)->Edit()->text(), "Karts");
        // The callback has to end the wizard itself, as nothing else would let DoModal return.
        wizard.CancelButton().click();
    });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}

TEST_F(WizardDialogTest, StepsThatPointToTheWizardsMembersGoBeforeThem) {
    {
        // The inner block destroys the wizard before the log is compared. DoModal is never called,
        // so the single step comes from the constructor.
        DataWizard wizard(m_log);
        ASSERT_EQ(wizard.GetPageCount(), 1u);
    }
    EXPECT_EQ(m_log, (std::vector<std::string>{"step gone", "data gone"}));
}
