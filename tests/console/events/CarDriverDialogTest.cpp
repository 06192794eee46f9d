// The competitor editor offscreen over the scripted result manager, opened through the dialog
// helper as the console's lists open it: an edit, a run competitor to complete (its first two
// transponder fields disabled), an edit after it (enabled again) and a new competitor asked for
// while the editor shows the first, gone through with Next and OK. Also the main-transponder and
// team modes, and the driver dialog opened from the editor. Writes the screenshots
// events-competitor-editor.png and events-competitor-editor-team.png.
#include "console/app/DialogLib.h"
#include "console/events/CarDriverDialog.h"
#include "console/events/CarDriverModel.h"
#include "console/events/DriverIDDialog.h"
#include "console/events/EventDialogs.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/event.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/events/CompetitorStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

using C = CCarDriverDialog;

// Drives the real editor window by control ids, typing and clicking as an operator would, and
// checks both what the controls show and what ends up in the store. The fixture supplies the
// language, services, styles, profile and the store whose connection the dialogs work on. One test
// opens the editor through the helper's blocking call and acts from a timer; the others call
// SetData, AddRequest, show and Begin in that order and then read the controls directly. Saved
// changes travel as messages, so the tests let the store answer before they look up a competitor.
class CarDriverDialogTest : public testing::Test {
protected:
    CarDriverDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    // Runs before the members are destroyed, so the current style table does not point at a dead
    // one when the fixture is gone.
    ~CarDriverDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The id has to belong to an edit control, because the cast result is dereferenced at once;
    // combo boxes and statics are cast where they are used.
    static CUTF8Edit& Edit(CCarDriverDialog& dialog, int id) {
        return *dynamic_cast<CUTF8Edit*>(dialog.GetDlgItem(id));
    }
    static void Click(CCarDriverDialog& dialog, int id) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    TestProfile m_profile;
    CompetitorStore m_store;
};

// Three edits are queued before the window exists. A timer then plays the operator, one step per
// shown competitor, and a fourth request joins during the first step, so the session takes four
// steps: Next, Next, Next, OK.
TEST_F(CarDriverDialogTest, TheHelpersRequestsAreGoneThroughWithNextIncludingOneQueuedMeanwhile) {
    RegisterEventDialogs();
    CDialogLib lib(nullptr, &m_store.Comm(), nullptr, nullptr, nullptr);
    lib.EditCompetitorInRun(CompetitorStore::kRun, 1, false);
    lib.EditCompetitorInRun(CompetitorStore::kRun, 3, false);  // no registration: completed
    lib.EditCompetitorInRun(CompetitorStore::kRun, 2, false);

    // One entry per step: mode, competitor id and the state of the first transponder field. The id
    // goes through int so that the id of a new competitor reads as -1.
    std::vector<std::string> seen;
    int step = 0;
    // ShowCompetitorDialog blocks until the window closes, so the clicks have to come from a timer
    // that fires while it waits.
    QTimer operatorActs;
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CCarDriverDialog*>(QApplication::activeModalWidget());
        // A tick that finds no editor in front, or an editor without a current request, leaves
        // without advancing step, so no step is used up too early.
        if (dialog == nullptr || dialog->Model() == nullptr ||
            dialog->Model()->Current() == nullptr) {
            return;
        }
        const CompetitorEditRequest& current = *dialog->Model()->Current();
        const bool transponders = dialog->GetDlgItem(C::kTransponderId)->isEnabled();
        seen.push_back(std::to_string(current.mode) + " " +
                       std::to_string(static_cast<int>(current.competitorId)) +
                       (transponders ? " enabled" : " disabled"));
        switch (step++) {
            case 0:
                EXPECT_EQ(Edit(*dialog, C::kNumberId).GetWindowTextUtf8(), "7");
                EXPECT_EQ(
                    dynamic_cast<CUTF8Static*>(dialog->GetDlgItem(C::kToDoId))->GetWindowTextUtf8(),
                    "To do: 2");
                EXPECT_TRUE(Screenshot::IsNotBlank(
                    Screenshot::Write(*dialog, "events", "competitor-editor")));
                // A list asks for a new competitor while the editor shows this one: it waits.
                EXPECT_FALSE(lib.NewCompetitorInRun(CompetitorStore::kRun, "GT"));
                Edit(*dialog, C::kFirstNameId).SetWindowTextUtf8("Annie");
                Click(*dialog, C::kNextId);
                break;
            case 1:
                EXPECT_TRUE(dialog->GetDlgItem(C::kAutoCarId)->isVisible());
                dynamic_cast<CUTF8ComboBoxEx*>(dialog->GetDlgItem(C::kClassId))
                    ->SetWindowTextUtf8("Cup");
                Edit(*dialog, C::kNumberId).SetWindowTextUtf8("62");
                Edit(*dialog, C::kFirstNameId).SetWindowTextUtf8("Ida");
                Click(*dialog, C::kNextId);
                break;
            case 2: {
                // The class typed for the last one is offered first, with its picture.
                auto& classes = *dynamic_cast<CUTF8ComboBoxEx*>(dialog->GetDlgItem(C::kClassId));
                EXPECT_EQ(classes.GetImageList().GetImageCount(), 8);
                ASSERT_GT(classes.count(), 0);
                EXPECT_EQ(classes.itemText(0).toStdString(), "Cup");
                EXPECT_EQ(classes.GetItemImage(0), m_store.Comm().LookupNameIndex("Cup"));
                Click(*dialog, C::kNextId);
                break;
            } break;
            // Takes the new competitor, and later ticks as well: had OK not closed the window,
            // seen would grow past four entries and the comparison below would fail.
            default:
                Edit(*dialog, C::kNumberId).SetWindowTextUtf8("55");
                Edit(*dialog, C::kFirstNameId).SetWindowTextUtf8("Nils");
                Click(*dialog, IDOK);
                break;
        }
    });
    operatorActs.start(10);
    const bool ok = lib.ShowCompetitorDialog();
    operatorActs.stop();
    EXPECT_TRUE(ok);
    // Competitor 3 was requested like 1 and 2 but comes out as mode 3 with its field disabled,
    // since it lacks a registration. The entry after it shows that the disabling did not stick,
    // and the fourth that the request made during step 0 was kept.
    EXPECT_EQ(seen, (std::vector<std::string>{"2 1 enabled", "3 3 disabled", "2 2 enabled",
                                              "5 -1 enabled"}));
    m_store.Answer();
    const CBaseCompetitor* anna = m_store.Comm().FindCompetitor(CompetitorStore::kRun, 1);
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->GetFirstName(), "Annie");
    const CBaseCompetitor* completed = m_store.Comm().FindCompetitor(CompetitorStore::kRun, 3);
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(completed->GetNumber(), "62");
    EXPECT_FALSE(completed->GetRegistration().empty());
    // Three of the four requests changed competitors the run already had, so just the new one
    // raised the count.
    EXPECT_EQ(m_store.Comm().GetCompetitorCount(CompetitorStore::kRun), 5u);
}

TEST_F(CarDriverDialogTest, AdditionalFieldsFollowTheFieldDefinitions) {
    constexpr uint32_t kCompetitorFields = 3;
    struct Definition {
        const char* name;
        uint8_t length;
    };
    const Definition definitions[] = {{"Sponsor", 80}, {"Make", 20}, {"", 60}};
    // The data set brings definitions of its own; these follow them.
    const int first = static_cast<int>(m_store.Comm().GetFieldCount(kCompetitorFields));
    // The checks reach up to control(3), which is field first + 3; with first at 4 that is field
    // 7.
    ASSERT_LE(first, 4);
    for (const Definition& definition : definitions) {
        m_store.Deliver(DM_AddField, [&definition](CVxBuffer& buffer) {
            DMFieldPosition position;
            position.kind = kCompetitorFields;
            position.WriteTo(buffer, false);
            CBaseField field;
            field.SetFieldName(definition.name);
            field.SetSize2(definition.length);
            WriteVxObject(buffer, field);
        });
    }
    ASSERT_EQ(m_store.Comm().GetFieldCount(kCompetitorFields), static_cast<size_t>(first) + 3);
    CCarDriverDialog dialog;
    dialog.SetData(&m_store.Comm());
    dialog.AddRequest({4, CompetitorStore::kGroup, CompetitorEditRequest::kNew, {}});
    dialog.show();
    // Begin puts the request on screen without a modal loop, so the test keeps control and needs
    // no timer.
    ASSERT_TRUE(dialog.Begin());
    const auto control = [&dialog, first](int field) {
        return dialog.GetDlgItem(C::kAdditionalId + first + field);
    };
    const auto limit = [&control](int field) {
        // A field can be a combo box or a plain edit, and the combo keeps its limit on the line
        // edit inside it, which only an editable combo has.
        if (auto* combo = dynamic_cast<QComboBox*>(control(field))) {
            return combo->lineEdit()->maxLength();
        }
        return dynamic_cast<QLineEdit*>(control(field))->maxLength();
    };
    // A definition's length counts from 50 up; one without a name leaves its field unusable.
    EXPECT_EQ(limit(0), 80);
    // Make asks for 20 and gets 50, while 80 and 60 lie above that floor and pass through
    // unchanged.
    EXPECT_EQ(limit(1), 50);
    EXPECT_EQ(limit(2), 60);
    auto* label = dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(C::kAdditionalLabelId + first));
    EXPECT_EQ(label->GetWindowTextUtf8(), "Sponsor:");
    EXPECT_TRUE(control(1)->isEnabled());
    EXPECT_FALSE(control(2)->isEnabled());
    // No definition was sent for this field and it stays usable, whereas the definition with an
    // empty name switched off the one before it.
    EXPECT_TRUE(control(3)->isEnabled());
    EXPECT_TRUE(
        Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "competitor-editor-new")));
    Click(dialog, IDCANCEL);
}

TEST_F(CarDriverDialogTest, TheAddToRunsBoxShowsTheGroupsNameWholeOrCutShortWithAnEllipsis) {
    const struct {
        std::string group;
        bool cutShort;
    } cases[] = {
        {"Race console", false},
        {"Club race", false},
        {"Autumn endurance championship round seven, evening session, "
         "second half",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        Cevent* group = m_store.Comm().FindEvent(CompetitorStore::kGroup);
        ASSERT_NE(group, nullptr);
        // Changes the event held by the connection directly, with no message, so the name is in
        // place before Begin builds the text.
        group->SetEventName(c.group);
        CCarDriverDialog dialog;
        dialog.SetData(&m_store.Comm());
        dialog.AddRequest({4, CompetitorStore::kGroup, CompetitorEditRequest::kNew, {}});
        dialog.show();
        ASSERT_TRUE(dialog.Begin());
        auto* box = dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(C::kAddToRunsId));
        ASSERT_TRUE(box->isVisible());
        const QString whole =
            QString::fromStdString("Add competitor to runs in group \"" + c.group + "\"");
        // Whatever the box shows fits inside it.
        EXPECT_LE(box->sizeHint().width(), box->width());
        EXPECT_LE(box->geometry().right(), dialog.rect().right());
        if (c.cutShort) {
            EXPECT_TRUE(box->text().endsWith(QChar(0x2026))) << box->text().toStdString();
            // The ellipsis is a single character, so chopping one off leaves the part of the
            // sentence that was kept.
            EXPECT_TRUE(whole.startsWith(box->text().chopped(1)));
            EXPECT_EQ(box->toolTip(), whole);
            EXPECT_TRUE(Screenshot::IsNotBlank(
                Screenshot::Write(dialog, "events", "competitor-editor-long-group")));
        } else {
            EXPECT_EQ(box->text(), whole);
            EXPECT_TRUE(box->toolTip().isEmpty());
        }
        Click(dialog, IDCANCEL);
    }
}

// Runs the same edit under both values of the setting. The store lives through both passes, so the
// second one starts from what the first saved, with 4242 already in the second transponder field
// of competitor 2.
TEST_F(CarDriverDialogTest, MainTransponderAndTeamModes) {
    // The server takes the setting and sends it back.
    m_store.ScriptAnswer(DM_SetSetting, [this](CMessage& message) {
        const uint8_t* data = message.GetData();
        const std::vector<uint8_t> payload(data, data + message.GetLength());
        m_store.Deliver(DM_SetSetting, [&payload](CVxBuffer& b) { b.PutRawVector(payload); });
    });
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(m_store.Comm().SetSettingInt64("transponderusage", mode));
        // The setting has to make the round trip before the dialog exists, as the controls it
        // shows depend on the value.
        m_store.Answer();
        ASSERT_EQ(m_store.Comm().GetSettingInt64("transponderusage"), mode);
        CCarDriverDialog dialog;
        dialog.SetData(&m_store.Comm());
        dialog.AddRequest({2, CompetitorStore::kRun, 2, {}});
        dialog.show();
        ASSERT_TRUE(dialog.Begin());
        // A code with a translation shows the short number, in bold, with the code beside it.
        Edit(dialog, C::kTransponderId + 1).SetWindowTextUtf8("4242");
        EXPECT_EQ(Edit(dialog, C::kTransponderId + 1).GetWindowTextUtf8(), "S7");
        EXPECT_TRUE(Edit(dialog, C::kTransponderId + 1).font().bold());
        EXPECT_EQ(Edit(dialog, C::kTransponderId + 1).palette().color(QPalette::Text),
                  QColor(169, 14, 10));
        // The neighbouring field is checked too, so that the colour marks the translated one and
        // not every edit.
        EXPECT_NE(Edit(dialog, C::kTransponderId).palette().color(QPalette::Text),
                  QColor(169, 14, 10));
        EXPECT_EQ(dialog.GetDlgItem(C::kRequiredId)->palette().color(QPalette::WindowText),
                  QColor(222, 50, 50));
        EXPECT_EQ(dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(C::kTransponderInfoId + 1))
                      ->GetWindowTextUtf8(),
                  "4242");
        EXPECT_EQ(dialog.GetDlgItem(C::kMainId + 1)->isVisible(), mode == 1);
        EXPECT_EQ(dialog.GetDlgItem(C::kEditDriversId)->isVisible(), mode == 2);
        if (mode == 1) {
            EXPECT_TRUE(Screenshot::IsNotBlank(
                Screenshot::Write(dialog, "events", "competitor-editor-main")));
            Click(dialog, C::kMainId + 1);
            Click(dialog, IDOK);
            m_store.Answer();
            const CBaseCompetitor* ben = m_store.Comm().FindCompetitor(CompetitorStore::kRun, 2);
            ASSERT_NE(ben, nullptr);
            // The field showed S7, but the code itself is saved. The main choice is stored as an
            // index from 0, so clicking the second one gives 1, the place of 4242.
            EXPECT_EQ(ben->GetTransponders(), (std::vector<uint32_t>{1002, 4242}));
            EXPECT_EQ(ben->GetSelectedTransponderIndex(), 1);
            continue;
        }
        EXPECT_EQ(dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(C::kFirstNameLabelId))
                      ->GetWindowTextUtf8(),
                  "Team:");
        EXPECT_TRUE(
            Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "competitor-editor-team")));
        // The drivers: the editor's fields go in as rows 0 to 2 and come back from them.
        QTimer closeDrivers;
        // OnEditDrivers blocks like the helper's call, so a second timer fills in the drivers. It
        // waits until this editor's own driver dialog is the modal window.
        QObject::connect(&closeDrivers, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != &dialog.Drivers()) {
                return;
            }
            // Row 1 was filled from the second field, which shows S7, yet it has to hold the code.
            EXPECT_EQ(dialog.Drivers().Rows().GetTransponder(1), CompetitorStore::kTranslatedCode);
            dynamic_cast<CUTF8Edit*>(dialog.Drivers().GetDlgItem(CDriverIDDialog::kNameId + 3))
                ->SetWindowTextUtf8("Dora");
            dynamic_cast<CUTF8Edit*>(
                dialog.Drivers().GetDlgItem(CDriverIDDialog::kTransponderId + 3))
                ->SetWindowTextUtf8("5004");
            dynamic_cast<QAbstractButton*>(dialog.Drivers().GetDlgItem(IDOK))->click();
        });
        closeDrivers.start(10);
        dialog.OnEditDrivers();
        closeDrivers.stop();
        Click(dialog, IDOK);
        m_store.Answer();
        const CBaseCompetitor* ben = m_store.Comm().FindCompetitor(CompetitorStore::kRun, 2);
        ASSERT_NE(ben, nullptr);
        // Row 2 was left empty and is saved as 0, which keeps 5004 at index 3, the same index as
        // its driver's name.
        EXPECT_EQ(ben->GetTransponders(), (std::vector<uint32_t>{1002, 4242, 0, 5004}));
        EXPECT_EQ(ben->GetDriverName(3), "Dora");
    }
}

}  // namespace
