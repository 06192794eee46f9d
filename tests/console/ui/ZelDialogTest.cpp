// The base dialog: translated template texts, the modal stack and its cancelling, placement.
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelDialog.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Creates dialogs from templates registered in ZResources, on an offscreen application, and checks
// their texts, controls, modal behaviour and saved placement. The fixture installs a text table
// and one template in process-wide places before each test and takes them out again afterwards.
// Modal cases are driven from inside: RecordingDialog queues a callback when it starts, and since
// DoModal blocks until the dialog ends, that callback is where a test inspects the stack and
// closes the dialog.
constexpr unsigned kTemplateId = 29001;

const LanguagePair kTexts[] = {
    {"lgCaption_Competitors", "Competitors"},
    {"lgLabel_Name", "Name"},
    {"lgLabel_Upload", "Upload results"},
    {"lgButton_Ok", "OK"},
};

class ZelDialogTest : public ::testing::Test {
protected:
    ZelDialogTest() {
        // Qt needs an application object before the first widget is created, so this comes first.
        OffscreenApplication::Get();
        m_languages.LoadLanguages(kTexts, std::size(kTexts), "/nonexistent");
        CLanguages::SetCurrent(&m_languages);
        ZDialogTemplate dialog;
        dialog.id = kTemplateId;
        dialog.caption = "lgCaption_Competitors";
        dialog.rect = {0, 0, 200, 90};
        using Kind = ZDialogTemplate::Kind;
        // The rows differ in how the text holds its key: followed by a colon, inside a link tag,
        // on a control with id 0, and not at all.
        dialog.controls = {
            {1001, Kind::kStatic, "lgLabel_Name:", {7, 9, 50, 19}},
            {1002, Kind::kEdit, "", {55, 7, 190, 21}},
            {1003, Kind::kLink, "<a>lgLabel_Upload</a>", {7, 30, 120, 40}},
            {0, Kind::kStatic, "lgLabel_Name", {7, 45, 120, 55}},
            {1004, Kind::kStatic, "Fixed text", {7, 58, 120, 68}},
            {IDOK, Kind::kDefaultButton, "lgButton_Ok", {140, 70, 190, 84}},
        };
        ZResources::Instance().RegisterDialog(dialog);
    }
    ~ZelDialogTest() override {
        // The current languages point to a member of this fixture, so the pointer is cleared
        // before that member is destroyed. Clearing the resources keeps the template from reaching
        // the next test.
        CLanguages::SetCurrent(nullptr);
        ZResources::Instance().Clear();
    }

    // Gives an empty string for a null pointer or another kind of control, so a missing control
    // shows up as a text mismatch instead of a crash.
    static std::string Text(QWidget* control) {
        if (auto* label = dynamic_cast<QLabel*>(control))
            return label->text().toStdString();
        if (auto* button = dynamic_cast<QPushButton*>(control))
            return button->text().toStdString();
        return {};
    }

    CLanguages m_languages;
    FakeServices m_services;
};

// Records the order in which dialogs were cancelled.
class RecordingDialog : public CZelDialog {
public:
    // No test here registers a template under this id, so the class must cope with one that has
    // none. The log is held by reference and must outlive the dialog.
    RecordingDialog(std::vector<std::string>& log, std::string name, QWidget* parent = nullptr)
        : CZelDialog(kTemplateId + 1, parent), m_log(log), m_name(std::move(name)) {}

    // Has to be set before the dialog starts, because OnInitDialog looks at it once; when empty,
    // nothing is queued.
    std::function<void()> onShown;

protected:
    void OnInitDialog() override {
        CZelDialog::OnInitDialog();
        if (onShown) {
            // A zero timer runs the callback from the event loop, after OnInitDialog has returned.
            // Calling it directly would block or end the dialog in the middle of its own start.
            // With the dialog as context, Qt drops the call if the dialog is destroyed first.
            QTimer::singleShot(0, this, onShown);
        }
    }
    void OnCancel() override {
        // Logged before the base class acts, so the order in the log is the order in which
        // cancelling reached the dialogs.
        m_log.push_back("cancel " + m_name);
        CZelDialog::OnCancel();
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

}  // namespace

TEST_F(ZelDialogTest, TemplateTextsAreTranslatedWhenTheDialogStarts) {
    CZelDialog dialog(kTemplateId);
    // The control still shows the raw key here: translation belongs to InitDialog, not to the
    // constructor.
    EXPECT_EQ(Text(dialog.GetDlgItem(1001)), "lgLabel_Name:");
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Competitors");
    EXPECT_EQ(dialog.GetUserData(), static_cast<intptr_t>(kTemplateId));
    EXPECT_EQ(Text(dialog.GetDlgItem(1001)), "Name:");
    EXPECT_EQ(Text(dialog.GetDlgItem(1003)), "<a>Upload results</a>");
    EXPECT_EQ(Text(dialog.GetDlgItem(1004)), "Fixed text");
    EXPECT_EQ(Text(dialog.GetDlgItem(IDOK)), "OK");
    // Id 0 cannot be looked up, so the loop below searches the child labels for it. Its text must
    // still be the key, since controls with that id are not translated.
    EXPECT_EQ(dialog.GetDlgItem(0), nullptr);
    bool idZeroKept = false;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (CZelDialog::GetControlId(label) == 0 && label->text() == "lgLabel_Name") {
            idZeroKept = true;
        }
    }
    EXPECT_TRUE(idZeroKept);

    dialog.show();
    const std::string path = Screenshot::Write(dialog, "console-ui", "base-dialog");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

TEST_F(ZelDialogTest, CancellingAllEndsNestedDialogsInnerFirst) {
    std::vector<std::string> log;
    RecordingDialog outer(log, "outer");
    // The inner dialog is a child of the outer one and is declared after it, so it is destroyed
    // first and detaches itself; the parent then has no child left to delete.
    RecordingDialog inner(log, "inner", &outer);
    std::vector<std::vector<CZelDialog*>> stacks;
    int innerResult = 0;
    // Control nests here: outer's DoModal runs this callback, which blocks in inner's DoModal,
    // whose callback cancels everything. Inner ends first and control returns here for the third
    // record. Outer is still on the stack then, because its DoModal has not returned yet.
    outer.onShown = [&] {
        stacks.push_back(CZelDialog::ModalStack());
        innerResult = inner.DoModal();
        stacks.push_back(CZelDialog::ModalStack());
    };
    inner.onShown = [&] {
        stacks.push_back(CZelDialog::ModalStack());
        CZelDialog::CancelAllModalDialogs();
    };
    const int outerResult = outer.DoModal();
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(outerResult, IDCANCEL);
    EXPECT_EQ(log, (std::vector<std::string>{"cancel inner", "cancel outer"}));
    // Must hold before the three records are indexed.
    ASSERT_EQ(stacks.size(), 3u);
    EXPECT_EQ(stacks[0], (std::vector<CZelDialog*>{&outer}));
    EXPECT_EQ(stacks[1], (std::vector<CZelDialog*>{&outer, &inner}));
    EXPECT_EQ(stacks[2], (std::vector<CZelDialog*>{&outer}));
    EXPECT_TRUE(CZelDialog::ModalStack().empty());
}

TEST_F(ZelDialogTest, DoModalReturnsTheEndValueAndModelessDialogsNeverStack) {
    std::vector<std::string> log;
    RecordingDialog modal(log, "modal");
    modal.onShown = [&] { modal.EndDialog(IDOK); };
    EXPECT_EQ(modal.DoModal(), IDOK);
    RecordingDialog other(log, "other");
    // A second value, different from OK and Cancel, shows that the argument of EndDialog is passed
    // through unchanged.
    other.onShown = [&] { other.EndDialog(IDNO); };
    EXPECT_EQ(other.DoModal(), IDNO);

    RecordingDialog modeless(log, "modeless");
    modeless.show();
    EXPECT_TRUE(CZelDialog::ModalStack().empty());
    CZelDialog::CancelAllModalDialogs();  // nothing on the stack: nothing happens
    // The two modal dialogs wrote to this log as well, so its being empty also proves that
    // EndDialog does not go through OnCancel.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(modeless.isVisible());
}

TEST_F(ZelDialogTest, TemplateControlsAreTheWrappersOrTheRegisteredClass) {
    using Kind = ZDialogTemplate::Kind;
    // The factory is found by the class name a custom control carries, so it must be registered
    // before the dialog is constructed. It has to give the new widget the parent it receives.
    CZelDialog::RegisterControlClass("TestCounter",
                                     [](const ZDialogTemplate::Control& control, QWidget* parent) {
                                         auto* counter = new QLabel(parent);
                                         counter->setObjectName("counter");
                                         counter->setText(QString::fromStdString(control.text));
                                         return counter;
                                     });
    ZDialogTemplate dialog;
    dialog.id = kTemplateId + 2;
    dialog.rect = {0, 0, 200, 90};
    // After the rectangle come the style and, for custom controls, the class name. The last row
    // names a class nobody registered.
    dialog.controls = {
        {2001, Kind::kButton, "Apply", {5, 5, 50, 19}},
        {2002, Kind::kEdit, "", {5, 20, 90, 34}, ES_PASSWORD},
        {2003, Kind::kStatic, "", {0, 40, 200, 41}, SS_ETCHEDHORZ},
        {2004, Kind::kCustom, "12:00", {5, 45, 90, 59}, 0, "TestCounter"},
        {2005, Kind::kCustom, "unknown", {5, 60, 90, 74}, 0, "NoSuchClass"},
    };
    ZResources::Instance().RegisterDialog(dialog);
    CZelDialog made(kTemplateId + 2);
    EXPECT_NE(dynamic_cast<CUTF8Button*>(made.GetDlgItem(2001)), nullptr);
    auto* password = dynamic_cast<CUTF8Edit*>(made.GetDlgItem(2002));
    ASSERT_NE(password, nullptr);
    // The password style from the template has to arrive as the edit's echo mode, or typed text
    // would be readable.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto* line = dynamic_cast<QFrame*>(made.GetDlgItem(2003));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    EXPECT_EQ(made.GetDlgItem(2004)->objectName(), "counter");
    EXPECT_EQ(Text(made.GetDlgItem(2004)), "12:00");
    EXPECT_NE(dynamic_cast<CUTF8Static*>(made.GetDlgItem(2005)), nullptr)
        << "an unknown class is shown as a static";
}

TEST_F(ZelDialogTest, MessageBoxesGoThroughTheService) {
    CZelDialog dialog(kTemplateId);
    // The fake service hands out this answer instead of opening a box that would wait for a user,
    // and records the text and style it was asked to show.
    m_services.messageBox.answers = {IDNO};
    EXPECT_EQ(dialog.MessageBoxUtf8("Delete the run?", "Tramox", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Delete the run?");
    EXPECT_EQ(m_services.messageBox.shown[0].style, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(ZelDialogTest, PlacementIsSavedAndRestored) {
    // Supplies the profile that the placement calls use: the entries written through it further
    // down are the ones LoadWindowPlacement reads.
    TestProfile test;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    {
        CZelDialog dialog(kTemplateId);
        // Placed relative to the available area, so the saved rectangle lies on the screen
        // whatever the screen's origin is.
        dialog.setGeometry(available.left() + 60, available.top() + 70, 300, 200);
        dialog.SaveWindowPlacement("Competitors");
    }
    CZelDialog restored(kTemplateId);
    restored.LoadWindowPlacement("Competitors", false);
    EXPECT_EQ(restored.geometry(), QRect(available.left() + 60, available.top() + 70, 300, 200));

    CZelDialog kept(kTemplateId);
    kept.resize(123, 77);
    // With true, the saved position is applied but the dialog keeps its own size, so 123 by 77
    // stays instead of 300 by 200.
    kept.LoadWindowPlacement("Competitors", true);
    EXPECT_EQ(kept.geometry(), QRect(available.left() + 60, available.top() + 70, 123, 77));

    // Writes the four edges as plain entries, named after the window plus the edge. They describe
    // a 400 by 200 rectangle that starts 500 pixels beyond the right and bottom edges, as if its
    // screen were gone.
    test.Profile().WriteProfileInt("Window", "GoneTop", available.bottom() + 500);
    test.Profile().WriteProfileInt("Window", "GoneLeft", available.right() + 500);
    test.Profile().WriteProfileInt("Window", "GoneBottom", available.bottom() + 700);
    test.Profile().WriteProfileInt("Window", "GoneRight", available.right() + 900);
    CZelDialog centred(kTemplateId);
    centred.resize(200, 100);
    centred.LoadWindowPlacement("Gone", false);
    // The unreachable rectangle is dropped as a whole: the dialog keeps its own 200 by 100 instead
    // of the saved size, and its centre must lie on the available area.
    EXPECT_EQ(centred.size(), QSize(200, 100));
    EXPECT_TRUE(available.contains(centred.geometry().center()));
}
