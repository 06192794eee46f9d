// The class and group dialogs offscreen over the scripted result manager: a new class with an
// image makes its holder in the competitor database, OK waits for a name, a rename of an
// event's class; the group dialog's header and its rename; both opened by name. Writes the
// screenshot of the class dialog.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/ClassDialog.h"
#include "console/events/ClassModel.h"
#include "console/events/EventDialogs.h"
#include "console/events/GroupDialog.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/event.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Drives the class and group dialogs through their controls and checks what then stands in the
// scripted result manager's store. The fixture fills the store with a group named Heats and with
// competitors in both the database and an event, and keeps one watch attached to both containers.
// An editing test gives the dialog its data, shows it, types into it and clicks OK. It then calls
// Answer, which lets the store work through what was sent, and only after that reads the store
// back.
constexpr uint32_t kDatabase = ClassModel::kCompetitorDatabase;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kGroup = 0x80000010;

class ListWatch : public CCompetitorsObserver {};

class ClassDialogTest : public testing::Test {
protected:
    // The application is fetched first because Qt needs one before any widget is made.
    ClassDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_store.Load();
        // Gives the group dialog a record to find, whose name it shows in its title and its name
        // field.
        m_store.Deliver(DM_AddEvent,
                        [](CVxBuffer& b) { ServerForms::PutEvent(b, kGroup, "Heats", kEvent); });
        m_store.SetCompetitors(kDatabase, {{11, "9", "Dirk", "Eck", 0, 0, "", "Junior", "R9"}});
        // The two classes differ only in letter case, so a rename that ignored case would show on
        // Cas as well. Neither competitor is given a registration here; Held reads them back as
        // "1" and "2".
        m_store.SetCompetitors(kEvent, {{1, "1", "Ann", "Berg", 0, 0, "", "Junior"},
                                        {2, "2", "Bo", "Cas", 0, 0, "", "junior"}});
        m_watch.Attach(m_store.Comm().FindEvent(kDatabase));
        m_watch.Attach(m_store.Comm().FindEvent(kEvent));
        m_store.Answer();
        // Four images, so the dialog's list must run from "Image 1" to "Image 4".
        const uint32_t colours[] = {0xFFD03030, 0xFF30A030, 0xFF3050D0, 0xFFE0B020};
        for (const uint32_t colour : colours) {
            m_images.Add(ZBitmap(16, 16, colour));
        }
    }
    // The current table is a pointer to m_styles, which is destroyed right after this body, so it
    // must be cleared here.
    ~ClassDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The competitors of a container with the last name, class and laps.
    std::vector<std::string> Held(uint32_t container) {
        std::vector<std::string> seen;
        // The position of the walk is kept by the comm for the container, not by c, so the loop
        // must not start another walk over the same container.
        for (CBaseCompetitor* c = m_store.Comm().GetFirstCompetitor(container); c != nullptr;
             c = m_store.Comm().GetNextCompetitor(container)) {
            seen.push_back(c->GetLastName() + " " + c->GetClass() + " " + c->GetRegistration() +
                           " " + std::to_string(c->GetCorrectionLaps()));
        }
        return seen;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_store;
    // Declared after m_store so that it is destroyed first, while the events it is attached to
    // still exist.
    ListWatch m_watch;
    ZImageList m_images;
};

TEST_F(ClassDialogTest, ANewClassOfTheDatabaseGetsAHolderWithItsImage) {
    CClassDialog dialog;
    dialog.SetData(&m_store.Comm());
    // True asks for a new class, so the name starts empty and OK starts disabled; the rename test
    // passes the old name with false.
    dialog.SetClass("", true);
    dialog.SetContainer(kDatabase);
    dialog.SetImages(&m_images);
    dialog.show();
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Class Settings");
    ASSERT_EQ(dialog.ImageList().count(), 4);
    EXPECT_EQ(dialog.ImageList().item(0)->text().toStdString(), "Image 1");
    EXPECT_EQ(dialog.ImageList().item(3)->text().toStdString(), "Image 4");
    QWidget* ok = dialog.GetDlgItem(IDOK);
    EXPECT_FALSE(ok->isEnabled());
    dialog.NameEdit().SetWindowTextUtf8("Cadet");
    EXPECT_TRUE(ok->isEnabled());
    // Row 2 is the entry "Image 3"; the holder stores the row plus one, which is the 3 at the end
    // of the expected line.
    dialog.ImageList().setCurrentRow(2);
    QApplication::processEvents();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "class-dialog")));
    // Emptying the field must disable OK again, not just leave it off at the start. The name is
    // typed anew afterwards because a click on a disabled Qt button does nothing.
    dialog.NameEdit().SetWindowTextUtf8("");
    EXPECT_FALSE(ok->isEnabled());
    dialog.NameEdit().SetWindowTextUtf8("Cadet");
    dynamic_cast<QAbstractButton*>(ok)->click();
    EXPECT_FALSE(dialog.isVisible());
    m_store.Answer();
    // The holder has the fixed last name ClassCompetitor, and its registration is the class name
    // with that word appended. Dirk Eck stays as he was loaded.
    EXPECT_EQ(Held(kDatabase), (std::vector<std::string>{"Eck Junior R9 0",
                                                         "ClassCompetitor Cadet "
                                                         "CadetClassCompetitor 3"}));
}

TEST_F(ClassDialogTest, RenamingAnEventsClassLeavesOtherLetterCasesAlone) {
    CClassDialog dialog;
    dialog.SetData(&m_store.Comm());
    dialog.SetClass("Junior", false);
    dialog.SetContainer(kEvent);
    dialog.SetImages(&m_images);
    dialog.show();
    EXPECT_EQ(dialog.NameEdit().GetWindowTextUtf8(), "Junior");
    dialog.NameEdit().SetWindowTextUtf8("Youth");
    dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK))->click();
    m_store.Answer();
    // Only the exact "Junior" of the event changes. The database has a Junior too, and the next
    // check shows that the rename stays within the dialog's container.
    EXPECT_EQ(Held(kEvent), (std::vector<std::string>{"Berg Youth 1 0", "Cas junior 2 0"}));
    EXPECT_EQ(Held(kDatabase), (std::vector<std::string>{"Eck Junior R9 0"}));
}

TEST_F(ClassDialogTest, TheGroupDialogRenamesTheGroup) {
    CGroupDialog dialog;
    dialog.SetData(&m_store.Comm());
    dialog.SetEventID(kGroup);
    dialog.show();
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Group settings");
    const auto* title = dynamic_cast<QLabel*>(dialog.GetDlgItem(CGroupDialog::kTitleId));
    ASSERT_NE(title, nullptr);
    // The text of a QLabel keeps the ampersand that marks the shortcut letter, so it belongs in
    // the expected string.
    EXPECT_EQ(title->text().toStdString(), "&Modify Heats");
    EXPECT_EQ(dialog.NameEdit().GetWindowTextUtf8(), "Heats");
    EXPECT_EQ(dialog.NameEdit().maxLength(), 100);
    EXPECT_EQ(dialog.DescriptionEdit().maxLength(), 200);
    dialog.NameEdit().SetWindowTextUtf8("Finals");
    dialog.DescriptionEdit().SetWindowTextUtf8("Saturday");
    dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK))->click();
    m_store.Answer();
    // Looked up after Answer, so the check reads the store's record and not the dialog's fields.
    const Cevent* group = m_store.Comm().FindEvent(kGroup);
    EXPECT_EQ(group->GetEventName(), "Finals");
    EXPECT_EQ(group->GetDescription(), "Saturday");
}

TEST_F(ClassDialogTest, BothOpenByName) {
    // The factory creates by name, so the names must be registered before the first CreateDialog.
    RegisterEventDialogs();
    DialogArgs args;
    args.rmComm = &m_store.Comm();
    args.id = kEvent;
    args.text = "Junior";
    // The cast settles the stored pointer type: a std::any gives its value back only under the
    // exact type put in, and a pointer to const differs from a plain one.
    args.passThrough = static_cast<const ZImageList*>(&m_images);
    // The created dialog is held by a temporary that lives to the end of the statement, so the raw
    // pointer is compared here and not kept.
    EXPECT_NE(dynamic_cast<CClassDialog*>(CDialogFactory::CreateDialog("CClassDialog", args).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CGroupDialog*>(CDialogFactory::CreateDialog("CGroupDialog", args).get()),
              nullptr);
}

}  // namespace
