// The tracks dialog on screen, offscreen, over tracks answered by the result manager stand-in:
// the list with its columns, the edit and delete buttons following the selection, a double click
// opening the track setup dialog read-only where results exist and the recalculation after it
// closed, a deletion asked and sent, the track wizard for Add, and a track added from a file the
// operator then does not choose; with the screenshot of the dialog.
#include "console/setup/TrackConfigurationItem.h"
#include "console/setup/TrackListCtrl.h"
#include "console/setup/TrackListModel.h"
#include "console/setup/TracksDialog.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Track.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractItemView>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kOval = 10;
constexpr uint32_t kRoad = 20;
constexpr uint32_t kKart = 30;

class TracksDialogTest : public ::testing::Test {
protected:
    TracksDialogTest() {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_rm.Load();
        struct Spec {
            uint32_t id;
            const char* name;
            const char* venue;
            double length;
            uint8_t flags;
            uint32_t timeout;
            uint32_t separation;
        };
        for (const Spec& s :
             {Spec{kOval, "Speedway Oval", "Lowlands", 1.5, CBaseTrack::kMiles, 2500, 125},
              Spec{kRoad, "Road course", "Dunes", 4.307, 0, 0, 50},
              Spec{kKart, "Indoor kart", "Hall 3", 0.82, 0, 1500, 300}}) {
            CModifyTrack track;
            track.SetId(s.id);
            track.SetName(s.name);
            track.SetVenue(s.venue);
            track.SetLength(s.length);
            track.SetFlags(s.flags);
            track.SetPhotocellTimeout(s.timeout);
            track.SetPhotocellSeparation(s.separation);
            m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
        }
        // The started run's event is on the oval; a finished run of another event on the road.
        CModifyEvent event;
        event.SetId(RMCommFixture::kEvent);
        event.SetEventName("Club race");
        event.SetParentId(0xFFFFFFFF);
        event.SetTrackId(kOval);
        m_rm.Deliver(DM_ModifyEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
        event.SetId(0x80000002);
        event.SetEventName("Spring cup");
        event.SetTrackId(kRoad);
        m_rm.Deliver(DM_AddEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
        CModifyRun run;
        run.SetId(0x40000010);
        run.SetRunName("Final");
        run.SetEventId(0x80000002);
        run.SetFlags(CBaseRun::kFlagStopped);
        m_rm.Deliver(DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });

        m_dialog.SetSetupRunner(
            [this](uint32_t trackId, bool readOnly) { m_opened.emplace_back(trackId, readOnly); });
        m_dialog.SetWizardRunner([this] { ++m_wizards; });
        m_dialog.show();
        m_dialog.InitDialog();
    }
    ~TracksDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    QPushButton& Button(int id) { return *dynamic_cast<QPushButton*>(m_dialog.GetDlgItem(id)); }
    std::vector<std::string> Row(int row) {
        std::vector<std::string> texts;
        for (int column = 0; column < m_dialog.List().GetColumnCount(); ++column) {
            texts.push_back(m_dialog.List().GetItemTextUtf8(row, column));
        }
        return texts;
    }
    void Select(int row) { m_dialog.List().selectRow(row); }
    size_t Recalculations() const { return m_rm.JournalOf(RM_RecalculateAll).size(); }

    struct Application {
        Application() { OffscreenApplication::Get(); }
    } m_application;
    TestEnglishTexts m_texts;
    CZelStyleTable m_styles;
    FakeServices m_services;
    ResultManagerEcho m_rm;
    CTracksDialog m_dialog{m_rm.Comm(), nullptr};
    std::vector<std::pair<uint32_t, bool>> m_opened;
    int m_wizards = 0;
};

TEST_F(TracksDialogTest, ListsTheTracksAndOpensEditsAndDeletesTheSelectedOne) {
    CTrackListCtrl& list = m_dialog.List();
    ASSERT_EQ(list.GetItemCount(), 3);
    ASSERT_EQ(list.GetColumnCount(), 6);
    std::vector<std::string> headers;
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        headers.push_back(list.GetHeaderText(column));
    }
    EXPECT_EQ(headers,
              (std::vector<std::string>{"Name", "Venue", "Length", "Units", "Photocell Timeout",
                                        "Photocell Separation (Tx-Ph)"}));
    EXPECT_EQ(Row(0), (std::vector<std::string>{"Speedway Oval", "Lowlands", "1.500", "miles",
                                                "2.500", "0.125"}));
    EXPECT_EQ(Row(1),
              (std::vector<std::string>{"Road course", "Dunes", "4.307", "km", "0.000", "0.050"}));
    EXPECT_FALSE(Button(CTracksDialog::kEditId).isEnabled());
    EXPECT_FALSE(Button(CTracksDialog::kDeleteId).isEnabled());

    Select(1);
    EXPECT_TRUE(Button(CTracksDialog::kEditId).isEnabled());
    EXPECT_TRUE(Button(CTracksDialog::kDeleteId).isEnabled());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(m_dialog, "setup", "tracks-dialog")));

    // A double click opens the road read-only after the warning; the runs are recalculated once
    // the setup dialog has closed.
    emit list.doubleClicked(list.model()->index(1, 0));
    m_rm.Answer();
    EXPECT_EQ(m_opened, (std::vector<std::pair<uint32_t, bool>>{{kRoad, true}}));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Edit track setup");
    EXPECT_EQ(Recalculations(), 1u);

    // The oval carries the active run: refused, nothing opened, nothing recalculated.
    Select(0);
    Button(CTracksDialog::kEditId).click();
    m_rm.Answer();
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown.back().text.find("It is not possible to change the "
                                                           "track configuration while there is"),
              0u);
    EXPECT_EQ(Recalculations(), 1u);

    // The kart: asked, deleted, its row gone once the server reported it; the buttons close.
    Select(2);
    m_services.messageBox.answers = {IDYES};
    Button(CTracksDialog::kDeleteId).click();
    EXPECT_FALSE(Button(CTracksDialog::kEditId).isEnabled());
    EXPECT_FALSE(Button(CTracksDialog::kDeleteId).isEnabled());
    m_rm.Answer();
    EXPECT_TRUE(m_rm.Comm().FindTrack(kKart)->IsDeleted());
    EXPECT_EQ(list.GetItemCount(), 2);

    Button(CTracksDialog::kAddId).click();
    EXPECT_EQ(m_wizards, 1);
}

TEST_F(TracksDialogTest, ATrackAddedFromAFileTheOperatorDoesNotChooseGoesAgain) {
    // The file dialog is cancelled (the fake's default).
    Button(CTracksDialog::kAddFromFileId).click();
    for (int round = 0; round < 3; ++round) {
        m_rm.Answer();
    }
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].kind, "open");
    const auto added = m_rm.JournalOf(DM_AddTrack);
    ASSERT_EQ(added.size(), 1u);
    // The new track was listed when it came and is gone again once deleted.
    EXPECT_EQ(m_dialog.List().GetItemCount(), 3);
    EXPECT_EQ(m_rm.JournalOf(DM_ModifyTrack).size(), 1u);
}

}  // namespace
