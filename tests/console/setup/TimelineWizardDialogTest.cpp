// The track wizard offscreen, over a real result-manager client answered by the result manager
// stand-in and a scripted Tracks folder: a new track through every page (the details, the
// configurations of one direction grouped by their timelines, a speed section refused without a
// length, the summary, the wait for the new track); an existing track given another
// configuration, ending on the summary; the settings alone, on one page. Writes the screenshot
// of the configuration page.
#include "console/setup/TimelineWizardDialog.h"

#include "console/decoders/DMTrackOverview.h"
#include "console/setup/TimelineFinishPage.h"
#include "console/setup/TimelineGeneralPage.h"
#include "console/setup/TimelineSectionPage.h"
#include "console/setup/TimelineSummaryList.h"
#include "console/setup/TimelineTrackPage.h"
#include "console/setup/TrackLayout.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/WFComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Section.h"
#include "core/model/Track.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/setup/LayoutBuilder.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kFileServer = 1;
// Has to differ from 30, the id under which the constructor puts the default track, because both
// tracks live in the same client.
constexpr uint32_t kClub = 21;

std::string Sample(const char* name) {
    return ReadFile(std::filesystem::path(TestLocation("TRAMOX_SAMPLE_TRACKS")) / name);
}

// A configuration of two timelines with one section between them, pictured by the sample
// picture, without a driving direction.
std::string Oval() {
    // No direction is set, so the configuration page lists Oval under clockwise and under
    // counter-clockwise alike. The first test relies on that when it switches back and forth.
    CTrackLayout layout;
    layout.SetName("Oval");
    layout.SetPicturePath("Tracks\\defaultsetup.png");
    layouts::AddTimeline(layout, {1, 1, "Start/Finish", "SF", 0x03, 50, 80});
    layouts::AddTimeline(layout, {10, 1, "Back straight", "BS", 0x01, 50, 10});
    // A section names its two timelines by kind in the high byte and number in the low byte:
    // 0x0101 is kind 1, number 1 (Start/Finish), and 0x0A01 is kind 10, number 1 (Back straight).
    layouts::AddSection(layout, {0x0101, 0x0A01, "Half", "H", 0x01, 0.4});
    return layout.Write();
}

class TimelineWizardDialogTest : public ::testing::Test {
protected:
    // Everything a wizard reads while it is being built has to be in place first: the current
    // style table, the loaded client and the connected file server. The tests construct their
    // wizards after this has run.
    TimelineWizardDialogTest() {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_rm.Load();
        m_wf.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        m_files.files["Tracks\\defaultsetup.xml"] = Sample("defaultsetup.xml");
        m_files.files["Tracks\\ccwdefaultsetup.xml"] = Sample("ccwdefaultsetup.xml");
        m_files.files["Tracks\\defaultsetup.png"] = Sample("defaultsetup.png");
        m_files.files["Tracks\\oval.xml"] = Oval();
        // The details page of a new track takes its first values from this track: the length 1.2
        // put here is what the edit later shows as "1.20000".
        PutTrack(30, CData::kDefaultTrackName, 1.2, 0);
    }
    // The current table is a member of the fixture. The destructor body runs before members are
    // destroyed, so the shared pointer is cleared while the table still exists.
    ~TimelineWizardDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // Delivers a track as if the result manager had reported it, with an id the caller picks. It
    // has no timelines and no sections, which the test of the existing track uses to get a
    // configuration without sections.
    void PutTrack(uint32_t id, const std::string& name, double length, uint8_t flags) {
        CModifyTrack track;
        track.SetId(id);
        track.SetName(name);
        track.SetLength(length);
        track.SetFlags(flags);
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
    }
    // The file server and the result manager answer until neither has anything left.
    void Answer() {
        // One reply can lead to the next request: the listing of the folder is followed by
        // requests for its files. A single pass over both servers would therefore leave work
        // behind.
        for (int round = 0; round < 4; ++round) {
            m_files.AnswerAll(m_fileModule, m_wf);
            m_rm.Answer();
        }
    }
    // Turns the indent of an entry into two leading spaces, so that one comparison checks grouping
    // and texts together: a header gives "2 Timelines", a configuration below it "  Oval".
    static std::vector<std::string> Items(CUTF8ComboBoxEx& box) {
        std::vector<std::string> items;
        for (int i = 0; i < box.count(); ++i) {
            items.push_back(std::string(box.GetItemIndent(i) > 0 ? "  " : "") +
                            box.itemText(i).toStdString());
        }
        return items;
    }
    static std::string NextCaption(CTimelineWizardDialog& wizard) {
        return wizard.NextButton().GetWindowTextUtf8();
    }
    // Finds a track by name because the server, not the test, gives a new track its id. The client
    // itself keeps the position between GetFirstTrack and GetNextTrack, so another walk must not
    // be started inside this one. Returns null when no track has the name.
    CTrack* TrackNamed(const std::string& name) {
        for (CTrack* t = m_rm.Comm().GetFirstTrack(); t != nullptr;
             t = m_rm.Comm().GetNextTrack()) {
            if (t->GetName() == name) {
                return t;
            }
        }
        return nullptr;
    }
    // Counts all messages with this id since the fixture was built, so callers take the number
    // before a step and compare it with the number after.
    size_t Sent(uint16_t id) const {
        size_t count = 0;
        for (const uint16_t sent : m_rm.SentIds()) {
            count += sent == id ? 1 : 0;
        }
        return count;
    }

    // Members are initialised in the order they are declared. Standing first, this creates the
    // application before the other members and before any widget of a test; the comma expression
    // merely gives the bool a value.
    bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    FakeServices m_services;
    ResultManagerEcho m_rm;
    FakeModule m_fileModule;
    // Declared after the module it points to, so it is built later and destroyed earlier.
    CWFComm m_wf{&m_fileModule};
    FileServerScript m_files;
};

TEST_F(TimelineWizardDialogTest, ANewTrackGoesThroughEveryPage) {
    // Without the settings-only flag and with -1 for the track, the wizard makes a new one. That
    // takes five pages, the last being the wait; an existing track needs four and the settings
    // alone one.
    CTimelineWizardDialog wizard(&m_wf, m_rm.Comm(), false, -1, -1);
    wizard.show();
    Answer();
    ASSERT_EQ(wizard.GetPageCount(), 5u);
    EXPECT_EQ(wizard.GetWindowTextUtf8(), "Track Wizard");

    // The details, from the default track.
    auto& track = *dynamic_cast<CTimelineTrackPage*>(wizard.GetPage(0));
    EXPECT_EQ(track.NameEdit().GetWindowTextUtf8(), "New Track");
    EXPECT_EQ(track.LengthEdit().GetWindowTextUtf8(), "1.20000");
    EXPECT_FALSE(track.PhotocellsBox().isChecked());
    // The timeout shows its 2000 from the start but can be edited only while the photocells box is
    // ticked.
    EXPECT_FALSE(track.TimeoutEdit().isEnabled());
    EXPECT_EQ(track.TimeoutEdit().GetWindowTextUtf8(), "2000");
    // An empty name keeps the page from being left: OnNext is called all the same and the index
    // stays 0.
    track.NameEdit().SetWindowTextUtf8("");
    EXPECT_FALSE(track.CanGoNext());
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
    track.NameEdit().SetWindowTextUtf8("Riverside");
    track.VenueEdit().SetWindowTextUtf8("RVS");
    track.LengthEdit().SetWindowTextUtf8("2.5");
    // Entry 1 is miles, which the kMiles flag of the finished track confirms at the end.
    track.UnitsBox().setCurrentIndex(1);
    track.PhotocellsBox().setChecked(true);
    EXPECT_TRUE(track.TimeoutEdit().isEnabled());
    track.OnDefault();
    EXPECT_TRUE(track.DirectionBox().isChecked()) << "the default configuration is clockwise";
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);

    // The configurations of the clockwise direction and those without one.
    auto& general = *dynamic_cast<CTimelineGeneralPage*>(wizard.GetPage(1));
    // Headers count as rows: 0 is "2 Timelines", 1 Oval, 2 "5 Timelines" and 3 Default track. The
    // calls of OnLayoutChosen below use these numbers.
    EXPECT_EQ(
        Items(general.LayoutBox()),
        (std::vector<std::string>{"2 Timelines", "  Oval", "5 Timelines", "  Default track"}));
    EXPECT_EQ(general.LayoutBox().currentText().toStdString(), "Default track");
    // The button names the direction it would switch to, not the one being shown.
    EXPECT_EQ(general.DirectionButton().GetWindowTextUtf8(), "Show counter clockwise tracks");
    general.OnDirection();
    EXPECT_EQ(Items(general.LayoutBox()),
              (std::vector<std::string>{"2 Timelines", "  Oval", "5 Timelines",
                                        "  Default track, counter-clockwise"}));
    EXPECT_EQ(general.DirectionButton().GetWindowTextUtf8(), "Show clockwise tracks");
    // The clockwise configuration is not listed there: the first listed one was chosen.
    EXPECT_EQ(wizard.Item().GetChosenLayout()->GetName(), "Oval");
    // Switching back does not bring back Default track. Oval became the choice meanwhile and is
    // listed in this direction too, so it stays chosen.
    general.OnDirection();
    EXPECT_EQ(general.LayoutBox().currentText().toStdString(), "Oval");
    // A header chosen puts the chosen configuration back.
    general.OnLayoutChosen(2);
    EXPECT_EQ(general.LayoutBox().currentText().toStdString(), "Oval");
    general.OnLayoutChosen(3);
    ASSERT_EQ(wizard.Item().GetChosenLayout()->GetName(), "Default track");
    Answer();
    // The picture is waited for in the event loop, because it need not be set as soon as the file
    // server has answered. The screenshot below would otherwise show the page without it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !general.Overview().Picture().isNull(); }));
    EXPECT_EQ(general.Overview().Model().GetItems().size(), 5u);
    QApplication::processEvents();
    EXPECT_TRUE(
        Screenshot::IsNotBlank(Screenshot::Write(wizard, "setup", "track-wizard-configuration")));
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);

    // A section that shows a speed needs a length.
    auto& sections = *dynamic_cast<CTimelineSectionPage*>(wizard.GetPage(2));
    // The five timelines of the default configuration have four sections between them.
    ASSERT_EQ(sections.List().GetItemCount(), 4);
    EXPECT_EQ(sections.NameEdit().GetWindowTextUtf8(), "Sector 1");
    EXPECT_EQ(sections.List().GetItemTextUtf8(0, CTimelineSectionPage::kEntry), "Start/Finish");
    EXPECT_EQ(sections.ExtraBox().currentIndex(), TrackWizardModel::kBestLap);
    sections.DisplayBox().setCurrentIndex(TrackWizardModel::kSpeed);
    // The edits write to the selected row, here the first, and the list follows at once: clearing
    // the edit empties the length cell.
    sections.LengthEdit().SetWindowTextUtf8("");
    EXPECT_EQ(sections.List().GetItemTextUtf8(0, CTimelineSectionPage::kLength), "");
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 2);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Please specify the length of Sector 1");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Section Length Required");
    sections.LengthEdit().SetWindowTextUtf8("0.5");
    // With no row selected there is nothing to edit, so the name edit is disabled. The 0.5 already
    // entered stays with Sector 1 and is found again in the finished track.
    sections.SelectRow(-1);
    EXPECT_FALSE(sections.NameEdit().isEnabled());
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 3);

    // The summary; Next goes on to the wait for the new track.
    auto& finish = *dynamic_cast<CTimelineFinishPage*>(wizard.GetPage(3));
    ASSERT_EQ(finish.Timelines().GetItemCount(), 5);
    EXPECT_EQ(finish.Timelines().GetItemTextUtf8(0, CTimelineFinishPage::kName), "Start/Finish");
    // The lap counter image marks the start/finish line; -1 in the next row means no image.
    EXPECT_EQ(finish.Timelines().GetItemImage(0, 0), CTimelineFinishPage::kLapCounterImage);
    EXPECT_EQ(finish.Timelines().GetItemImage(1, 0), -1);
    EXPECT_EQ(finish.Sections().GetItemCount(), 4);
    EXPECT_EQ(NextCaption(wizard), "Next >>");
    const size_t rebuilds = Sent(RM_RebuildViews);
    // Holding the replies back keeps the new track from being reported, so the wizard stays on its
    // waiting page long enough to check the buttons.
    m_rm.Hold(true);
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 4);
    EXPECT_EQ(Sent(RM_RebuildViews), rebuilds + 1) << "Sector 1 shows a speed now";
    EXPECT_EQ(NextCaption(wizard), "Finish");
    EXPECT_FALSE(wizard.BackButton().isEnabled());
    EXPECT_FALSE(wizard.CancelButton().isEnabled()) << "the server has time yet";
    EXPECT_FALSE(wizard.NextButton().isEnabled());

    // The track arrives: the wizard ends by itself with the configuration applied.
    m_rm.Hold(false);
    Answer();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !wizard.isVisible(); }));
    EXPECT_EQ(wizard.result(), IDOK);
    // The checks below read the client's copy of the track, so what the wizard sent while ending
    // has to be answered first.
    Answer();
    CTrack* made = TrackNamed("Riverside");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetVenue(), "RVS");
    EXPECT_DOUBLE_EQ(made->GetLength(), 2.5);
    EXPECT_NE(made->GetFlags() & CBaseTrack::kMiles, 0);
    // Nobody typed this value: it is the 2000 the edit showed, taken over because the photocells
    // box was ticked.
    EXPECT_EQ(made->GetPhotocellTimeout(), 2000u);
    EXPECT_EQ(made->GetTimelines().GetCount(), 5u);
    ASSERT_EQ(made->GetSections().GetCount(), 4u);
    const CSection* first = made->FindSection(0x0101, 0x0A01);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetFlags() & CBaseSection::kShowSpeed, 0);
    EXPECT_DOUBLE_EQ(first->GetLength(), 0.5);
}

TEST_F(TimelineWizardDialogTest, AnExistingTrackEndsOnTheSummaryAndASectionlessOneSkipsSections) {
    PutTrack(kClub, "Club", 4.2, CBaseTrack::kMiles);
    CTimelineWizardDialog wizard(&m_wf, m_rm.Comm(), false, kClub, -1);
    wizard.show();
    Answer();
    ASSERT_EQ(wizard.GetPageCount(), 4u);
    auto& track = *dynamic_cast<CTimelineTrackPage*>(wizard.GetPage(0));
    EXPECT_EQ(track.NameEdit().GetWindowTextUtf8(), "Club");
    EXPECT_EQ(track.UnitsBox().currentIndex(), 1);
    wizard.OnNext();
    auto& general = *dynamic_cast<CTimelineGeneralPage*>(wizard.GetPage(1));
    // The configuration built from the track itself has no sections: their page is passed
    // over both ways.
    ASSERT_EQ(wizard.Item().GetChosenLayout()->GetName(), "Club");
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 3);
    wizard.OnBack();
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
    // The indent is not part of an entry's text, so the exact search is for "Oval" without leading
    // spaces. Starting at -1 searches from the first row.
    general.OnLayoutChosen(general.LayoutBox().FindStringExactUtf8(-1, "Oval"));
    ASSERT_EQ(wizard.Item().GetChosenLayout()->GetName(), "Oval");
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);
    auto& sections = *dynamic_cast<CTimelineSectionPage*>(wizard.GetPage(2));
    ASSERT_EQ(sections.Rows().size(), 1u);
    // The section page shows 0.4 without padding, unlike the track length, which the details page
    // shows with five decimals.
    EXPECT_EQ(sections.Rows()[0].length, "0.4");
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 3);
    EXPECT_EQ(NextCaption(wizard), "Finish");
    const size_t rebuilds = Sent(RM_RebuildViews);
    // The track already exists, so there is nothing to wait for: the wizard closes within this
    // call, before any server has answered.
    wizard.OnNext();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), IDOK);
    EXPECT_EQ(Sent(RM_RebuildViews), rebuilds) << "no display choice changed";
    Answer();
    CTrack* club = m_rm.Comm().FindTrack(kClub);
    EXPECT_EQ(club->GetTimelines().GetCount(), 2u);
    EXPECT_EQ(club->GetSections().GetCount(), 1u);
}

TEST_F(TimelineWizardDialogTest, TheSettingsAloneAreOnePageAppliedOnOk) {
    PutTrack(kClub, "Club", 4.2, 0);
    // Taken before the wizard is built, since a request made in its constructor would otherwise go
    // unnoticed.
    const size_t asked = m_fileModule.Sent().size();
    CTimelineWizardDialog wizard(&m_wf, m_rm.Comm(), true, kClub, -1);
    EXPECT_EQ(m_fileModule.Sent().size(), asked) << "no configurations are fetched";
    wizard.show();
    ASSERT_EQ(wizard.GetPageCount(), 1u);
    EXPECT_EQ(wizard.GetWindowTextUtf8(), "Edit Track Settings");
    EXPECT_EQ(NextCaption(wizard), "&OK");
    auto& track = *dynamic_cast<CTimelineTrackPage*>(wizard.GetPage(0));
    track.NameEdit().SetWindowTextUtf8("Club Circuit");
    track.LengthEdit().SetWindowTextUtf8("4.3");
    // On the only page Next acts as OK and applies the settings.
    wizard.OnNext();
    EXPECT_EQ(wizard.result(), IDOK);
    Answer();
    const CTrack* club = m_rm.Comm().FindTrack(kClub);
    EXPECT_EQ(club->GetName(), "Club Circuit");
    EXPECT_DOUBLE_EQ(club->GetLength(), 4.3);
    EXPECT_EQ(club->GetFlags() & CBaseTrack::kMiles, 0);
}

}  // namespace
