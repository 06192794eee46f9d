// The administration console's dialog helper with stand-in dialogs: deletions of events, groups
// and merges with what they commit, the group menu, the repeating wizards, the starting-grid
// loop, the shared editors, the print dialog's set-up and dialogs that are not built yet.
#include "console/app/DialogLib.h"

#include "console/app/DialogFactory.h"
#include "console/controls/IResultListDialogs.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyTrack.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/app/AdminServerScript.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/fakes/FakeModule.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kComputer = 0xA0A0;
constexpr uint32_t kNoId = DialogArgs::kNoId;
// The ids of events and groups, runs and merges differ in their leading digit, so no number names
// two kinds of record. OpenStartingGrid takes a run or a merge through the same parameter, and
// DeleteMerge is tried with an event's id.
constexpr uint32_t kCup = 0x80000001;
constexpr uint32_t kJuniors = 0x80000002;
constexpr uint32_t kNightRace = 0x80000003;
constexpr uint32_t kClubDay = 0x80000004;
constexpr uint32_t kSeniors = 0x80000005;
constexpr uint32_t kOldGroup = 0x80000006;
constexpr uint32_t kRunning = 0x40000001;
constexpr uint32_t kGridMade = 0x40000002;
constexpr uint32_t kNoGrid = 0x40000003;
constexpr uint32_t kFinals = 0x20000001;
constexpr uint32_t kHeats = 0x20000002;

// Spring Cup, its groups and Club Day lie on track 1, so deleting one of them leaves the track in
// use, while Night Race is alone on track 2. Old carries the deleted flag 0x1 and has to stay out
// of the group menu. Each call returns a fresh copy that a test can change before Load.
AdminServerScript::Data RaceDay() {
    AdminServerScript::Data data;
    data.tracks = {{1, "Circuit"}, {2, "Oval"}};
    data.events = {
        {kCup, "Spring Cup", AdminServerScript::kNoParent, 1},
        {kJuniors, "Juniors", kCup, 1},
        {kNightRace, "Night Race", AdminServerScript::kNoParent, 2},
        {kClubDay, "Club Day", AdminServerScript::kNoParent, 1},
        {kSeniors, "Seniors", kCup, 1},
        {kOldGroup, "Old", kCup, 1, 0x1},
    };
    // Flag 0x2 marks the running run, which sits in Juniors and so also below Spring Cup. The last
    // field marks the Seniors run as having a grid; the Night Race run leaves both at their
    // defaults.
    data.runs = {{kRunning, kJuniors, 0x2}, {kGridMade, kSeniors, 0, true}, {kNoGrid, kNightRace}};
    // Finals starts with flag 0x4 and Heats with none, which lets the merge test see both wordings
    // of the question and a flag that has to outlive the deletion.
    data.merges = {{kFinals, "Finals", kCup, 0x4}, {kHeats, "Heats", kCup, 0}};
    return data;
}

// A record the commit sent: its id and flags.
struct Committed {
    uint16_t message;
    uint32_t id;
    uint8_t flags;
    bool operator==(const Committed&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Committed& c) {
        // The flags are a uint8_t, which a stream would write as a character; the cast makes them
        // print as a number.
        return out << std::hex << "{0x" << c.message << " 0x" << c.id << " 0x" << int(c.flags)
                   << "}";
    }
};

// Runs the helper against a scripted server, a module that keeps what is sent, and fake dialogs
// and services. A test loads data, scripts the answers, calls the helper and then checks what was
// recorded.
class DialogLibTest : public ::testing::Test {
protected:
    DialogLibTest() {
        OffscreenApplication::Get();
        m_comm.GetStore().SetOwnComputer(kComputer);
    }

    // Takes the connection up before the server script delivers its data, then forgets what was
    // sent so far, so that Commits sees only what the operation under test sends. A test may call
    // it again with changed data.
    void Load(const AdminServerScript::Data& data = RaceDay()) {
        m_comm.OnServerConnection(AdminServerScript::kResultManager, AdminServerScript::kProcess,
                                  kComputer, true);
        m_server.Connect(AdminServerScript::kResultManager, data);
        m_module.ClearSent();
    }

    CDialogLib& Lib() {
        // Made on first use, so the tests of the process-wide instance, which never call Lib, run
        // without a second helper. The header bitmap is set here because the merge wizard test
        // expects to find it in the dialog's arguments.
        if (!m_lib) {
            m_lib = std::make_unique<CDialogLib>(nullptr, &m_comm, nullptr, nullptr, nullptr);
            m_lib->SetHeaderBitmap(CDialogLib::kHeaderBitmap);
        }
        return *m_lib;
    }

    // Picks the event, track and merge records out of the sent messages and keeps their order.
    // Other messages are skipped, so an empty list means no such record went out, not that nothing
    // was sent.
    std::vector<Committed> Commits() {
        std::vector<Committed> commits;
        for (CMessage* message : m_module.Sent()) {
            switch (message->GetId()) {
                case DM_ModifyEvent:
                    commits.push_back(Read<CModifyEvent>(*message));
                    break;
                case DM_ModifyTrack:
                    commits.push_back(Read<CModifyTrack>(*message));
                    break;
                case DM_ModifyMerge:
                    commits.push_back(Read<CModifyMerge>(*message));
                    break;
                default:
                    break;
            }
        }
        return commits;
    }

    // A record as the commit wrote it: its id, then its body.
    template <typename T>
    static Committed Read(CMessage& message) {
        // Reading has to begin at the front, wherever writing or an earlier read left the
        // position. The id comes off before the body because ReadVxObject continues from there.
        message.Rewind();
        uint32_t id = 0;
        message.GetUInt32(id);
        T record;
        ReadVxObject(message, record);
        return {message.GetId(), id, record.GetFlags()};
    }

    // The dialogs made for the operations, the print preview aside.
    std::vector<const FakeDialogs::Made*> Made() const {
        // The entries point into m_dialogs.made, so the list must not be used after that container
        // is cleared or more dialogs are made.
        std::vector<const FakeDialogs::Made*> list;
        for (const FakeDialogs::Made& made : m_dialogs.made) {
            if (made.className != "CPrintPreview") {
                list.push_back(&made);
            }
        }
        return list;
    }

    TestEnglishTexts m_texts;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    FakeModule m_module;
    CRMComm m_comm{&m_module, 1};
    AdminServerScript m_server{kComputer, [this](CMessage& message) { m_comm.HandleMessage(message); }};
    // Declared last and so destroyed first, while the comm object it was given a pointer to and
    // the fake dialogs still exist. In the same way m_module comes before m_comm, which is built
    // with its address.
    std::unique_ptr<CDialogLib> m_lib;
};

TEST_F(DialogLibTest, DeletingAnEventOrGroupFollowsTheRunningRunAndTheTrack) {
    struct Case {
        const char* name;
        uint32_t id;
        int answer;
        // The message box's text and caption; none when nothing is asked.
        const char* text;
        const char* caption;
        unsigned style;
        std::vector<Committed> commits;
    };
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter by habit does not delete
    // anything.
    const unsigned confirm = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    const unsigned refuse = MB_OK | MB_ICONWARNING;
    // The running run is in Juniors, whose parent is Spring Cup, so both are refused while the
    // sibling Seniors can go. Night Race is the last user of track 2, so the track's record goes
    // out first and the event's after it, each with flag 0x1. Club Day shares track 1 and sends
    // only its own.
    const Case cases[] = {
        {"group of the running run", kJuniors, IDYES,
         "Unable to delete this group.\r\n\r\nNote: Make sure there is no running run in this "
         "group.",
         "Unable to Delete Group", refuse, {}},
        {"event above the running run", kCup, IDYES,
         "Unable to delete this event.\r\n\r\nNote: Make sure there is no running run in this "
         "event.",
         "Unable to Delete Group", refuse, {}},
        {"last event on its track", kNightRace, IDYES,
         "Are you sure you want to delete Night Race?\r\n\r\nWarning: This will also delete all "
         "Groups in this Event, and the track Oval with its timelines, sections and track "
         "records, since no other event uses it!",
         "Confirm Event Delete", confirm,
         {{DM_ModifyTrack, 2, 0x1}, {DM_ModifyEvent, kNightRace, 0x1}}},
        {"event sharing its track", kClubDay, IDYES,
         "Are you sure you want to delete Club Day?\r\n\r\nWarning: This will also delete all "
         "Groups in this Event!",
         "Confirm Event Delete", confirm, {{DM_ModifyEvent, kClubDay, 0x1}}},
        {"group without the running run", kSeniors, IDYES,
         "Delete Seniors?\r\n\r\nWarning: This also delete all runs in this group!",
         "Confirm group delete", confirm, {{DM_ModifyEvent, kSeniors, 0x1}}},
        {"declined", kNightRace, IDNO,
         "Are you sure you want to delete Night Race?\r\n\r\nWarning: This will also delete all "
         "Groups in this Event, and the track Oval with its timelines, sections and track "
         "records, since no other event uses it!",
         "Confirm Event Delete", confirm, {}},
        {"unknown id", 0x80000042, IDYES, nullptr, nullptr, 0, {}},
    };
    // One load serves all cases, because a deletion sends records but leaves the held data as it
    // was: the declined case still gets the full question about Night Race after an earlier case
    // confirmed its deletion.
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.messageBox.shown.clear();
        // The refused cases are given IDYES too, so a refusal box whose answer was wrongly taken
        // as consent would show up as a commit.
        m_services.messageBox.answers = {c.answer};
        m_module.ClearSent();
        Lib().DeleteEventOrGroup(c.id);
        if (c.text == nullptr) {
            EXPECT_TRUE(m_services.messageBox.shown.empty());
        } else {
            ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
            EXPECT_EQ(m_services.messageBox.shown[0].text, c.text);
            EXPECT_EQ(m_services.messageBox.shown[0].caption, c.caption);
            EXPECT_EQ(m_services.messageBox.shown[0].style, c.style);
        }
        EXPECT_EQ(Commits(), c.commits);
    }
}

TEST_F(DialogLibTest, ARunningRunWhoseGroupChainIsBrokenRefusesEveryDeletion) {
    AdminServerScript::Data data = RaceDay();
    // The running run's group is not held.
    data.runs = {{kRunning, 0x80000042, 0x2}};
    Load(data);
    Lib().DeleteEventOrGroup(kNightRace);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Unable to Delete Group");
    EXPECT_TRUE(Commits().empty());

    // Without a running run nothing stands in the way.
    data.runs = {{kRunning, kJuniors, 0}};
    Load(data);
    m_services.messageBox.shown.clear();
    Lib().DeleteEventOrGroup(kJuniors);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm group delete");
    EXPECT_EQ(Commits(), (std::vector<Committed>{{DM_ModifyEvent, kJuniors, 0x1}}));
}

TEST_F(DialogLibTest, TheQuestionNamesTheTrackOnlyWhenTheLastRecordOnItGoes) {
    AdminServerScript::Data data = RaceDay();
    data.tracks.push_back({3, "Kart"});
    // A group whose track no other record uses, and a deleted event on it that does not count.
    constexpr uint32_t kKartGroup = 0x80000007;
    constexpr uint32_t kGoneEvent = 0x80000008;
    // Karts is on track 3 though its parent is on track 1, so the track in question is the
    // record's own. Gone names track 3 as well but has flag 0x1; if it counted as a user, the
    // track would be kept and only the group would be sent.
    data.events.push_back({kKartGroup, "Karts", kCup, 3});
    data.events.push_back({kGoneEvent, "Gone", AdminServerScript::kNoParent, 3, 0x1});
    Load(data);
    m_services.messageBox.answers = {IDYES};
    Lib().DeleteEventOrGroup(kKartGroup);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Delete Karts?\r\n\r\nWarning: This also delete all runs in this group, and the "
              "track Kart with its timelines, sections and track records, since no other event "
              "uses it!");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm group delete");
    EXPECT_EQ(Commits(), (std::vector<Committed>{{DM_ModifyTrack, 3, 0x1},
                                                 {DM_ModifyEvent, kKartGroup, 0x1}}));
}

TEST_F(DialogLibTest, DeletingAMergeWarnsOfItsResults) {
    Load();
    const unsigned confirm = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    Lib().DeleteMerge(kFinals);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Are you sure you want to delete Finals?\r\n\r\nWarning: This will also delete the "
              "Results!");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm merge delete");
    EXPECT_EQ(m_services.messageBox.shown[0].style, confirm);
    // The deletion adds 0x1 to the flag the merge already had: 0x4 | 0x1 = 0x5. A record sent with
    // 0x1 alone would have lost the earlier flag.
    EXPECT_EQ(Commits(), (std::vector<Committed>{{DM_ModifyMerge, kFinals, 0x5}}));

    m_module.ClearSent();
    m_services.messageBox.answers = {IDNO};
    Lib().DeleteMerge(kHeats);
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    // Heats has no 0x4 flag and its question leaves out the warning about results. Both boxes are
    // still in the list, which is why this one has index 1.
    EXPECT_EQ(m_services.messageBox.shown[1].text, "Are you sure you want to delete Heats?");
    EXPECT_TRUE(Commits().empty());

    // An id that names no merge asks nothing and changes nothing.
    Lib().DeleteMerge(0x20000042);
    Lib().DeleteMerge(kCup);
    EXPECT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_TRUE(Commits().empty());
}

TEST_F(DialogLibTest, TheGroupMenuOffersTheEventsGroupsAndAddsARunToThePickedOne) {
    Load();
    // Commands count up from kFirstGroupCommand over the groups offered. Juniors is 0 and Seniors
    // 1, so this choice picks Seniors; the deleted Old takes up no number.
    m_services.menuRunner.choices = {CDialogLib::kFirstGroupCommand + 1};
    EXPECT_TRUE(Lib().NewRunWithGroupMenu(kCup));
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    const std::vector<ZMenuItem>& items = m_services.menuRunner.shown[0];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].command, CDialogLib::kSelectGroupCommand);
    EXPECT_EQ(items[0].text, "Select a group to add the new run to");
    EXPECT_TRUE(items[1].separator);
    // The deleted group is left out.
    EXPECT_EQ(items[2].text, "Juniors");
    EXPECT_EQ(items[2].command, CDialogLib::kFirstGroupCommand);
    EXPECT_EQ(items[3].text, "Seniors");
    EXPECT_EQ(items[3].command, CDialogLib::kFirstGroupCommand + 1);
    const auto runDialogs = m_dialogs.MadeOf("CRunDialog");
    ASSERT_EQ(runDialogs.size(), 1u);
    EXPECT_EQ(runDialogs[0]->args.id, kNoId);
    EXPECT_EQ(runDialogs[0]->args.eventId, kSeniors);
    EXPECT_EQ(runDialogs[0]->args.trackId, 1u);
    EXPECT_EQ(runDialogs[0]->args.rmComm, &m_comm);

    // The title, a click outside: no run.
    m_services.menuRunner.choices = {CDialogLib::kSelectGroupCommand, 0};
    EXPECT_FALSE(Lib().NewRunWithGroupMenu(kCup));
    EXPECT_FALSE(Lib().NewRunWithGroupMenu(kCup));
    // An event without groups: the title and the separator only.
    m_services.menuRunner.choices = {CDialogLib::kSelectGroupCommand};
    EXPECT_FALSE(Lib().NewRunWithGroupMenu(kNightRace));
    EXPECT_EQ(m_services.menuRunner.shown.back().size(), 2u);
    // An event the store does not hold shows no menu.
    const size_t menus = m_services.menuRunner.shown.size();
    EXPECT_FALSE(Lib().NewRunWithGroupMenu(0x80000042));
    EXPECT_EQ(m_services.menuRunner.shown.size(), menus);
    EXPECT_EQ(m_dialogs.MadeOf("CRunDialog").size(), 1u);
}

TEST_F(DialogLibTest, RunAndGroupDialogsOpenOnlyForHeldRecords) {
    Load();
    EXPECT_EQ(Lib().EditRun(kGridMade), IDOK);
    EXPECT_EQ(Lib().NewRun(kJuniors), IDOK);
    EXPECT_EQ(Lib().EditGroup(kSeniors), IDOK);
    // An id that is not held gives 0 and makes no dialog. That differs from IDCANCEL, which is
    // what comes back when the dialog itself is not registered.
    EXPECT_EQ(Lib().EditRun(0x40000042), 0);
    EXPECT_EQ(Lib().NewRun(0x80000042), 0);
    EXPECT_EQ(Lib().EditGroup(0x80000042), 0);
    EXPECT_EQ(Lib().ImportPassings(0x40000042), 0);
    EXPECT_EQ(m_dialogs.ShownClasses(),
              (std::vector<std::string>{"CRunDialog", "CRunDialog", "CGroupDialog"}));
    const auto made = Made();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->args.id, kGridMade);
    EXPECT_EQ(made[0]->args.eventId, kSeniors);
    EXPECT_EQ(made[1]->args.eventId, kJuniors);
    EXPECT_EQ(made[1]->args.trackId, 1u);
    EXPECT_EQ(made[2]->args.id, kSeniors);
}

TEST_F(DialogLibTest, WizardsRepeatWhileTheyAskForAnother) {
    Load();
    // The repeat follows the request for another, not the result: the cancelled second showing
    // still leads to a third, which ends the loop because it asks for no more.
    m_dialogs.answers["CGroupWizardDialog"] = {{IDOK, true}, {IDCANCEL, true}, {IDOK, false}};
    Lib().NewGroupWizard(kCup);
    ASSERT_EQ(m_dialogs.MadeOf("CGroupWizardDialog").size(), 3u);
    for (const auto* wizard : m_dialogs.MadeOf("CGroupWizardDialog")) {
        EXPECT_EQ(wizard->args.id, kCup);
    }

    m_dialogs.answers["CMergeDialog"] = {{IDOK, true}, {IDOK, false}};
    EXPECT_EQ(Lib().NewMerge(kCup, true), 1);
    auto merges = m_dialogs.MadeOf("CMergeDialog");
    ASSERT_EQ(merges.size(), 2u);
    for (const auto* wizard : merges) {
        EXPECT_EQ(wizard->args.flag, 1);
        EXPECT_EQ(wizard->args.eventId, kCup);
        EXPECT_EQ(wizard->args.id, kNoId);
        EXPECT_EQ(wizard->args.headerBitmap, CDialogLib::kHeaderBitmap);
    }

    // Editing a merge: the full wizard on it, then new merges in easy mode for its event.
    m_dialogs.made.clear();
    // Three answers for three showings: the first belongs to the edit of Heats, the other two to
    // the new merges that follow, and only the last stops asking.
    m_dialogs.answers["CMergeDialog"] = {{IDOK, true}, {IDOK, true}, {IDOK, false}};
    Lib().EditMerge(kHeats);
    merges = m_dialogs.MadeOf("CMergeDialog");
    ASSERT_EQ(merges.size(), 3u);
    EXPECT_EQ(merges[0]->args.flag, 0);
    EXPECT_EQ(merges[0]->args.id, kHeats);
    EXPECT_EQ(merges[1]->args.flag, 1);
    EXPECT_EQ(merges[1]->args.id, kNoId);
    EXPECT_EQ(merges[1]->args.eventId, kCup);

    // Without "again" the edit ends with its wizard.
    m_dialogs.made.clear();
    Lib().EditMerge(kHeats);
    EXPECT_EQ(m_dialogs.MadeOf("CMergeDialog").size(), 1u);
}

TEST_F(DialogLibTest, StartingGridsOpenTheWizardOrTheEditorAsTheRunNeeds) {
    Load();
    // The run with a grid gets its competitors (its list is open while a lap view is watched).
    class LapWatcher : public CRMLapViewObserver {} watcher;
    // The view has to be watched before the server message arrives, or the driver would find no
    // open list to go into. The watcher is a local object and is detached further down, before it
    // goes out of scope.
    watcher.AttachLapView(m_comm.GetLapView(kGridMade, 0));
    CBaseCompetitor driver;
    driver.SetId(7);
    m_server.Send(AdminServerScript::kResultManager, DM_OpenRun, [&](CVxBuffer& b) {
        b.PutUInt32(kGridMade).PutInt32(1);
        driver.Serialize(b, false);
        b.PutInt32(0);
    });
    // Stops here if the driver did not arrive, since the grid cases below would then take the
    // wizard's path for the wrong reason.
    ASSERT_EQ(m_comm.GetCompetitorCount(kGridMade), 1u);

    const std::string wizard = "CStartingGridWizardDialog";
    const std::string editor = "CStartingGridDialog";
    struct Case {
        const char* name;
        uint32_t id;
        std::vector<FakeDialogs::Answer> wizardAnswers;
        std::vector<FakeDialogs::Answer> editorAnswers;
        std::vector<std::string> shown;
    };
    // The editor opens after the wizard only if the wizard ended with IDOK and worked on the id
    // that was asked for. kGridMade coming back for kNoGrid therefore ends the loop. In the sixth
    // case the editor asks again, the wizard confirms the same id, and the editor's second answer
    // asks for nothing, which gives editor, wizard, editor.
    const Case cases[] = {
        {"no grid yet: wizard, then the editor", kNoGrid, {{IDOK, false, kNoGrid}}, {},
         {wizard, editor}},
        {"wizard cancelled", kNoGrid, {{IDCANCEL, false, kNoGrid}}, {}, {wizard}},
        {"wizard made a grid elsewhere", kNoGrid, {{IDOK, false, kGridMade}}, {}, {wizard}},
        {"a merge starts with the wizard", kFinals, {{IDOK, false, kFinals}}, {},
         {wizard, editor}},
        {"a grid with competitors: the editor", kGridMade, {}, {}, {editor}},
        {"the editor asks for the wizard, then shows again", kGridMade,
         {{IDOK, false, kGridMade}}, {{IDOK, true}, {IDOK, false}}, {editor, wizard, editor}},
        {"a run the store does not hold: the editor", 0x40000042, {}, {}, {editor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.made.clear();
        m_dialogs.shown.clear();
        m_dialogs.answers[wizard].assign(c.wizardAnswers.begin(), c.wizardAnswers.end());
        m_dialogs.answers[editor].assign(c.editorAnswers.begin(), c.editorAnswers.end());
        Lib().OpenStartingGrid(c.id);
        EXPECT_EQ(m_dialogs.ShownClasses(), c.shown);
        for (const auto* made : Made()) {
            EXPECT_EQ(made->args.id, c.id);
        }
    }

    // A grid marked made but whose competitor list is not open: the wizard first.
    watcher.DetachLapView(m_comm.GetLapView(kGridMade, 0), true);
    m_dialogs.made.clear();
    m_dialogs.shown.clear();
    m_dialogs.answers[wizard] = {{IDCANCEL}};
    Lib().OpenStartingGrid(kGridMade);
    EXPECT_EQ(m_dialogs.ShownClasses(), std::vector<std::string>{wizard});

    // The wizard with a grid source, then the editor whatever the wizard answered.
    m_dialogs.made.clear();
    m_dialogs.shown.clear();
    m_dialogs.answers[wizard] = {{IDCANCEL}};
    // The same cancel that ends OpenStartingGrid does not end this call. The source is passed as a
    // std::string because the any_cast below needs the exact type stored; a plain literal would be
    // held as a const char* and the cast would throw.
    Lib().StartingGridWizard(kNoGrid, std::string("qualifying"));
    EXPECT_EQ(m_dialogs.ShownClasses(), (std::vector<std::string>{wizard, editor}));
    EXPECT_EQ(std::any_cast<std::string>(Made()[0]->args.passThrough), "qualifying");
}

TEST_F(DialogLibTest, TheSharedEditorsKeepTheirRequestsBetweenShowings) {
    Load();
    // With false as the last argument the request is only queued and the call gives false.
    // ShowCompetitorDialog then shows the one editor with both requests waiting; true, as for the
    // merge below, queues and shows in one call.
    EXPECT_FALSE(Lib().EditCompetitorInRun(kRunning, 7, false));
    EXPECT_FALSE(Lib().EditCompetitorInRun(kRunning, 8, false));
    EXPECT_TRUE(Lib().ShowCompetitorDialog());
    m_dialogs.answers["CCarDriverDialog"] = {{IDCANCEL}};
    EXPECT_FALSE(Lib().NewCompetitorInEvent(0x80000000, "Ann Smith"));
    EXPECT_TRUE(Lib().EditCompetitorOfMerge(kFinals, 9, true));
    // One editor for all of it.
    EXPECT_EQ(m_dialogs.MadeOf("CCarDriverDialog").size(), 1u);
    ASSERT_EQ(m_dialogs.requests.size(), 4u);
    EXPECT_EQ(m_dialogs.requests[0].kind, 2);
    EXPECT_EQ(m_dialogs.requests[0].ownerId, kRunning);
    EXPECT_EQ(m_dialogs.requests[0].competitorId, 7u);
    EXPECT_EQ(m_dialogs.requests[2].kind, 4);
    EXPECT_EQ(m_dialogs.requests[2].competitorId, kNoId);
    EXPECT_EQ(m_dialogs.requests[2].name, "Ann Smith");
    EXPECT_EQ(m_dialogs.requests[3].kind, 0);
    EXPECT_EQ(m_dialogs.ShownClasses(),
              (std::vector<std::string>{"CCarDriverDialog", "CCarDriverDialog",
                                        "CCarDriverDialog"}));

    EXPECT_EQ(Lib().PreparePenaltyDialog(kRunning, 5, false), 0);
    EXPECT_EQ(Lib().PreparePenaltyDialog(kRunning, 6, true), IDOK);
    EXPECT_EQ(Lib().ShowPenaltyDialog(kGridMade), IDOK);
    EXPECT_EQ(m_dialogs.MadeOf("CPenaltyDialog").size(), 1u);
    // The run is set only when the dialog is shown. The first call notes competitor 5 alone, the
    // second competitor 6 and then its run, and ShowPenaltyDialog just the run it was given. The
    // fake writes the numbers in hex.
    EXPECT_EQ(m_dialogs.editorCalls,
              (std::vector<std::string>{"competitor 5", "competitor 6", "run 40000001",
                                        "run 40000002"}));
}

TEST_F(DialogLibTest, ThePrintDialogGetsTheJobAndTheSharedPreview) {
    Load();
    CParameters parameters;
    parameters.SetString("UniqueID", "12");
    EXPECT_EQ(Lib().PrintTemplate(parameters, "CompetitorsInEvent.pmt", 42), IDOK);
    const auto printDialogs = m_dialogs.MadeOf("CPrintTemplateDialog");
    ASSERT_EQ(printDialogs.size(), 1u);
    const DialogArgs& args = printDialogs[0]->args;
    EXPECT_EQ(args.print.flags, 0x144008u);
    EXPECT_EQ(args.print.minPage, 1);
    EXPECT_EQ(args.print.maxPage, 65535);
    EXPECT_EQ(args.print.templateId, 11145);
    EXPECT_EQ(args.text, "CompetitorsInEvent.pmt");
    // The dialog gets the address of the caller's parameters, not a copy, so they have to stay
    // alive while it is in use.
    EXPECT_EQ(args.parameters, &parameters);
    EXPECT_EQ(std::any_cast<int>(args.passThrough), 42);
    // The preview was made once, with the helper.
    ASSERT_EQ(m_dialogs.MadeOf("CPrintPreview").size(), 1u);
    // Without this check the next one would also pass if both pointers were null.
    EXPECT_NE(args.printPreview, nullptr);
    EXPECT_EQ(args.printPreview, Lib().GetPrintPreview());
}

TEST_F(DialogLibTest, TranslationsAreDeletedAtOnceWhenHeld) {
    AdminServerScript::Data data = RaceDay();
    data.translations = {{12, "Car 12"}};
    Load(data);
    Lib().SendTranslationCommand(0x42);
    EXPECT_TRUE(m_module.Sent().empty());
    Lib().SendTranslationCommand(12);
    ASSERT_EQ(m_module.Sent().size(), 1u);
    EXPECT_EQ(m_module.Sent()[0]->GetId(), DM_DeleteTxTranslation);
    EXPECT_EQ(Lib().NewTranslation(), IDOK);
    EXPECT_EQ(Lib().EditTranslation(12), IDOK);
    const auto dialogs = m_dialogs.MadeOf("CTranslationDialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0]->args.id, kNoId);
    EXPECT_EQ(dialogs[1]->args.id, 12u);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(DialogLibTest, ADialogNotBuiltIsLoggedOnceAndActsAsCancelled) {
    Load();
    DebugCapture log;
    const auto lines = [&log](const std::string& className) {
        const std::vector<std::string> all = log.Lines();
        return std::count_if(all.begin(), all.end(), [&](const std::string& line) {
            // Finding the text at position 0 means the line starts with it. A class name that
            // begins another one would also count the longer one's lines.
            return line.rfind("dialog not built: " + className, 0) == 0;
        });
    };
    // Taking a name out of the factory stands for a dialog not built. The next test has it again,
    // because FakeDialogs registers its names anew with each fixture.
    CDialogFactory::UnregisterDialog("CRunDialog");
    EXPECT_EQ(Lib().EditRun(kGridMade), IDCANCEL);
    EXPECT_EQ(lines("CRunDialog"), 1);

    // A repeating wizard not built is tried once.
    CDialogFactory::UnregisterDialog("CGroupWizardDialog");
    Lib().NewGroupWizard(kCup);
    EXPECT_EQ(lines("CGroupWizardDialog"), 1);

    // The starting-grid loop ends where a dialog is missing.
    CDialogFactory::UnregisterDialog("CStartingGridWizardDialog");
    Lib().OpenStartingGrid(kNoGrid);
    EXPECT_EQ(lines("CStartingGridWizardDialog"), 1);
    EXPECT_TRUE(m_dialogs.MadeOf("CStartingGridDialog").empty());

    // The shared editor: the operation is cancelled, and nothing is queued.
    CDialogFactory::UnregisterDialog("CCarDriverDialog");
    EXPECT_FALSE(Lib().NewCompetitorInRun(kRunning, "Bo"));
    EXPECT_EQ(lines("CCarDriverDialog"), 1);
    EXPECT_TRUE(m_dialogs.requests.empty());

    // Points export: no text.
    CDialogFactory::UnregisterDialog("CExportPointsDialog");
    EXPECT_EQ(Lib().ExportPoints(kCup), "");
    EXPECT_EQ(lines("CExportPointsDialog"), 1);
    EXPECT_TRUE(m_dialogs.shown.empty());
}

TEST_F(DialogLibTest, TheProcessHasOneHelper) {
    EXPECT_EQ(CDialogLib::Get(), nullptr);
    CDialogLib::Create(nullptr, &m_comm, nullptr, nullptr, nullptr);
    CDialogLib* first = CDialogLib::Get();
    ASSERT_NE(first, nullptr);
    first->SetHeaderBitmap(CDialogLib::kHeaderBitmap);
    EXPECT_EQ(CDialogLib::Get()->GetHeaderBitmap(), CDialogLib::kHeaderBitmap);
    CDialogLib::Destroy();
    EXPECT_EQ(CDialogLib::Get(), nullptr);
    // A second Destroy, with no instance left, has to do no harm.
    CDialogLib::Destroy();
}

TEST_F(DialogLibTest, ThePointsExportHandsBackTheWizardsText) {
    Load();
    m_dialogs.answers["CExportPointsDialog"] = {{IDOK, false, kNoId, "<round/>"}};
    EXPECT_EQ(Lib().ExportPoints(kCup), "<round/>");
    const auto wizards = m_dialogs.MadeOf("CExportPointsDialog");
    ASSERT_EQ(wizards.size(), 1u);
    EXPECT_EQ(wizards[0]->args.flag, 1);
    EXPECT_EQ(wizards[0]->args.id, kCup);
}

TEST_F(DialogLibTest, TheProcessInstanceServesTheResultListsDialogs) {
    CDialogLib::Create(nullptr, &m_comm, nullptr, nullptr, nullptr);
    EXPECT_EQ(IResultListDialogs::Current(), CDialogLib::Get());
    IResultListDialogs::Current()->ShowPenaltyDialog(0x40000001);
    EXPECT_EQ(m_dialogs.made.back().className, "CPenaltyDialog");
    CDialogLib::Destroy();
    // Destroying the helper also withdraws it from the interface, so Current can be null and
    // callers have to expect that.
    EXPECT_EQ(IResultListDialogs::Current(), nullptr);
}

}  // namespace
