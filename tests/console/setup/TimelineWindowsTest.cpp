// The timeline and section windows offscreen, over a track answered by the result manager
// stand-in: the timeline dialog sends a new timeline and refuses a distance off the track with
// the values kept; the section dialog fills the length from its timelines and asks for the
// views' rebuild when "time and speed" changes; the section list shows its nine columns and
// deletes at once; the timelines panel takes a drag within a list (never across), blinks "Apply
// Changes" and applies the order.
#include "console/setup/DMTimelinesDialog.h"
#include "console/setup/SectionDialog.h"
#include "console/setup/SectionListCtrl.h"
#include "console/setup/TimelineDialog.h"
#include "console/setup/TimelineListCtrl.h"

#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelButton.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/BaseSection.h"
#include "core/model/Section.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/setup/SetupTrack.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using M = TimelineOrderModel;

class TimelineWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_styles.LoadDefaults();
        // The current table is a global pointer to a member of this fixture, so it is set before a
        // test creates its first window and cleared again in TearDown.
        CZelStyleTable::SetCurrent(&m_styles);
        m_track.AddTimeline(0x0101, "Start/Finish", "SF", 0x03, 0, 0);
        m_track.AddTimeline(0x0A01, "Split 1", "S1", 0x01, 1, 0.2);
        // 0x21 is a plain split, 0x01, with the first-after-pit-out bit 0x20; the panel test looks
        // for its image in row 2.
        m_track.AddTimeline(0x0A02, "Split 2", "S2", 0x21, 2, 0.9);
        m_track.AddTimeline(0x0501, "Pit in", "PI", 0x0D, 3, 1.1);
        m_track.AddTimeline(0x0601, "Pit out", "PO", 0x15, 4, 0.1);
        // The lengths are in kilometres and match the distances of the timelines: sector 2 runs
        // from 0.2 to 0.9, which gives 0.7. The windows show centimetres, so that becomes 70000.
        m_sector1 = m_track.AddSection("Sector 1", 0x0101, 0x0A01, 0x05, 0.2);
        m_sector2 = m_track.AddSection("Sector 2", 0x0A01, 0x0A02, 0x03, 0.7);
        m_track.AddSection("Pit lane", 0x0501, 0x0601, 0x09, 0.3);
    }
    // Runs before the members are destroyed, so the global pointer never refers to a table that is
    // gone.
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    // The control has to be a CUTF8Edit; a static text or an id the dialog lacks does not fit
    // here.
    static void SetText(QWidget* edit, const std::string& text) {
        dynamic_cast<CUTF8Edit*>(edit)->setText(QString::fromStdString(text));
    }
    // Serves edits and static texts alike, so a test need not know which of the two a dialog uses
    // for a value. Another kind of control does not fit.
    static std::string TextOf(QWidget* control) {
        if (auto* edit = dynamic_cast<CUTF8Edit*>(control)) {
            return edit->text().toStdString();
        }
        return dynamic_cast<CUTF8Static*>(control)->GetWindowTextUtf8();
    }
    static CUTF8ComboBox& Combo(CZelDialog& dialog, int id) {
        return *dynamic_cast<CUTF8ComboBox*>(dialog.GetDlgItem(id));
    }
    // Clicks through the button itself, so a disabled OK does nothing, just as for a user.
    static void ClickOk(CZelDialog& dialog) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK))->click();
    }
    // The point is in the coordinates of the list's viewport, which both the mouse events and the
    // context menu signal expect. It depends on the current layout, so it is taken after the
    // window is shown wherever a test drags.
    static QPoint RowCentre(CZelListCtrl& list, int row) {
        return list.visualRect(list.model()->index(row, 1)).center();
    }
    // One column from top to bottom, so a single comparison checks the number of rows, their order
    // and their texts.
    std::vector<std::string> Column(CZelListCtrl& list, int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            cells.push_back(list.GetItemTextUtf8(row, column));
        }
        return cells;
    }

    // Before any widget.
    bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    FakeServices m_services;
    // A lap of 1.2 km, the figure behind the refused distance and the section lengths that cross
    // the line.
    SetupTrack m_track{1.2};
    uint8_t m_sector1 = 0;
    uint8_t m_sector2 = 0;
};

TEST_F(TimelineWindowsTest, TheTimelineDialogSendsANewTimelineAndKeepsRefusedValues) {
    CTimelineDialog dialog;
    dialog.SetLinks(&m_track.Data(), false);
    // A reference into the dialog, filled before it is shown: the pit flag decides which types are
    // offered and whether the first-after-pit-out box appears.
    TimelineModel::Input& input = dialog.GetInput();
    input.track = &m_track.Track();
    input.pit = true;
    input.order = 255;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CTimelineDialog::kUnitId)), "Centimeters");
    EXPECT_EQ(Combo(dialog, CTimelineDialog::kTypeId).count(), 4) << "the pit lane's four types";
    EXPECT_EQ(Combo(dialog, CTimelineDialog::kSendToFeedId).currentText(), "Yes");
    EXPECT_FALSE(dialog.GetDlgItem(CTimelineDialog::kFirstAfterPitOutId)->isVisible());
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled()) << "no name yet";

    SetText(dialog.GetDlgItem(CTimelineDialog::kNameId), "Pit lap counter");
    SetText(dialog.GetDlgItem(CTimelineDialog::kShortNameId), "PLC");
    SetText(dialog.GetDlgItem(CTimelineDialog::kDistanceId), "130000");
    // The type's enumerator serves as the index in the combo box, so the two have to keep the same
    // order.
    Combo(dialog, CTimelineDialog::kTypeId).setCurrentIndex(TimelineModel::kLapCounter);
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "setup", "timeline-dialog")));

    ClickOk(dialog);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u) << "1.3 km lies beyond a 1.2 km lap";
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "The distance from the start/finish line must be a whole number from 0 up to the "
              "length of the track.");
    // A refusal leaves the dialog open with the typed values, so only the wrong one has to be
    // corrected.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CTimelineDialog::kNameId)), "Pit lap counter");
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CTimelineDialog::kDistanceId)), "130000");
    EXPECT_TRUE(m_track.SentSinceMark().empty());

    // 115000 cm are 1.15 km, within the lap of 1.2 km.
    SetText(dialog.GetDlgItem(CTimelineDialog::kDistanceId), "115000");
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>{DM_AddTimeline});
    m_track.Rm().Answer();
    // The dialog just sends a request; the track holds the record after the answer, so the lookup
    // has to follow it.
    const CTimeline* added = m_track.Track().FindTimeline(0x0401);
    ASSERT_NE(added, nullptr);
    // 0x02 comes from the chosen lap counter type, the bit that start/finish has too, and 0x04 is
    // the bit that the pit timelines of this track share.
    EXPECT_EQ(added->GetFlags(), 0x01 | 0x02 | 0x04 | 0x80);
    EXPECT_DOUBLE_EQ(added->GetDistanceFromSf(), 1.15);
}

TEST_F(TimelineWindowsTest, TheSectionDialogFillsTheLengthAndAsksForTheRebuildOnce) {
    CSectionDialog dialog;
    dialog.SetData(&m_track.Data(), &m_track.Track(), m_sector2, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CSectionDialog::kNameId)), "Sector 2");
    EXPECT_EQ(Combo(dialog, CSectionDialog::kEntryId).currentText(), "Split 1   (S1)");
    EXPECT_EQ(Combo(dialog, CSectionDialog::kShowId).currentText(), "Speed");
    // The stored length, 0.7 km, before either end has been changed.
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CSectionDialog::kLengthId)), "70000");
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CSectionDialog::kTimeoutId)), "0");
    // Exit before the entry: across the line, 1.2 km - (0.9 km - 0.2 km).
    Combo(dialog, CSectionDialog::kExitId).setCurrentIndex(1);
    // With split 1 at both ends the section is a full lap, 1.2 km, and not of length zero.
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CSectionDialog::kLengthId)), "120000") << "one timeline";
    // The entry is now split 2 and the exit split 1. The length is worked out anew after each
    // choice, without waiting for OK.
    Combo(dialog, CSectionDialog::kEntryId).setCurrentIndex(2);
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CSectionDialog::kLengthId)), "50000");
    // The section showed "Speed" until now. This change is the reason for the rebuild message
    // expected at the end.
    Combo(dialog, CSectionDialog::kShowId).setCurrentIndex(SectionModel::kTimeAndSpeed);
    // A timeout of 1001 is refused, which allows a check that neither the rebuild nor the section
    // is sent before the values are accepted.
    SetText(dialog.GetDlgItem(CSectionDialog::kTimeoutId), "1001");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "setup", "section-dialog")));
    ClickOk(dialog);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(TextOf(dialog.GetDlgItem(CSectionDialog::kLengthId)), "50000");
    EXPECT_TRUE(m_track.SentSinceMark().empty()) << "no rebuild for a refused section";

    SetText(dialog.GetDlgItem(CSectionDialog::kTimeoutId), "90");
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), IDOK);
    // The rebuild request goes out ahead of the modified section, and once, although OK was
    // clicked twice.
    EXPECT_EQ(m_track.SentSinceMark(), (std::vector<uint16_t>{RM_RebuildViews, DM_ModifySection}));
}

TEST_F(TimelineWindowsTest, TheSectionListShowsItsColumnsAndDeletesAtOnce) {
    // The window is declared before the list on purpose: the list is its child and on the stack,
    // so it must be destroyed first. The other way round the window would try to delete it.
    QWidget window;
    window.resize(940, 220);
    CSectionListCtrl list(&window);
    list.setGeometry(0, 0, 940, 220);
    list.Init(&m_track.Data(), false);
    list.SetTrack(&m_track.Track());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetHeaderText(CSectionListCtrl::kSpeedtrap), "Speedtrap");
    EXPECT_EQ(Column(list, CSectionListCtrl::kName),
              (std::vector<std::string>{"Sector 1", "Sector 2", "Pit lane"}));
    EXPECT_EQ(Column(list, CSectionListCtrl::kEntry),
              (std::vector<std::string>{"Start/Finish", "Split 1", "Pit in"}));
    EXPECT_EQ(Column(list, CSectionListCtrl::kLength),
              (std::vector<std::string>{"20000", "70000", "30000"}));
    // No timeout is shown as a dash here, while the section dialog shows "0" for the same value.
    EXPECT_EQ(Column(list, CSectionListCtrl::kTimeout), (std::vector<std::string>(3, "-")));
    // The texts follow the flags: of 0x05, 0x03 and 0x09 only the second has the speedtrap bit
    // 0x02.
    EXPECT_EQ(Column(list, CSectionListCtrl::kSpeedtrap),
              (std::vector<std::string>{"", "Yes", ""}));
    // 0x04 in sector 1 gives the best lap section and 0x08 in the pit lane the time in pits.
    // Sector 2 has neither bit, so its cell is empty.
    EXPECT_EQ(
        Column(list, CSectionListCtrl::kType),
        (std::vector<std::string>{"Best lap section", "", "Time in pits (pit in to pit out)"}));
    EXPECT_EQ(Column(list, CSectionListCtrl::kOrder), (std::vector<std::string>(3, "1")));
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(window, "setup", "sections")));

    m_services.menuRunner.choices.push_back(CSectionListCtrl::kDelete);
    emit list.customContextMenuRequested(RowCentre(list, 0));
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    const auto& menu = m_services.menuRunner.shown[0];
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[0].text, "&Add Section");
    EXPECT_TRUE(menu[2].enabled);
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>{DM_DeleteSection})
        << "without a question, at once";
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    m_track.Rm().Answer();
    // The list is told of the removal separately, after the answer has changed the track; sending
    // the deletion is not what takes the row away.
    list.RemoveSection(m_sector1);
    EXPECT_EQ(list.GetItemCount(), 2);

    // Read-only: nothing is added or deleted.
    CSectionListCtrl readOnly(&window);
    readOnly.Init(&m_track.Data(), true);
    readOnly.SetTrack(&m_track.Track());
    // With a row selected, the refused deletion below comes from the read-only state and not from
    // a missing selection.
    readOnly.SetRowSelected(0, true);
    EXPECT_FALSE(readOnly.RunCommand(CSectionListCtrl::kDelete));
    EXPECT_FALSE(readOnly.RunCommand(CSectionListCtrl::kAdd));
    m_track.Mark();
    EXPECT_TRUE(m_track.SentSinceMark().empty());
}

TEST_F(TimelineWindowsTest, TheTimelinesPanelTakesADragBlinksAndAppliesTheOrder) {
    QWidget window;
    window.resize(440, 420);
    CDMTimelinesDialog panel(&window);
    panel.setGeometry(0, 0, 440, 420);
    // The last argument is the opener, the window that is told of selection changes; here it is a
    // plain widget that ignores them.
    panel.SetLinks(&m_track.Data(), false, &window);
    panel.SetTrack(&m_track.Track());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CTimelineListCtrl& trackList = panel.GetList(M::kTrackList);
    CTimelineListCtrl& pitList = panel.GetList(M::kPitList);
    EXPECT_EQ(Column(trackList, M::kName),
              (std::vector<std::string>{"Start/Finish", "Split 1", "Split 2"}));
    EXPECT_EQ(Column(pitList, M::kName), (std::vector<std::string>{"Pit in", "Pit out"}));
    EXPECT_EQ(trackList.GetItemImage(0, M::kShort), M::kLapCounterImage);
    EXPECT_EQ(trackList.GetItemImage(2, M::kShort), M::kFirstAfterPitOutImage);
    // The button stays hidden as long as there is no order to apply.
    EXPECT_FALSE(panel.GetApplyButton().isVisible());

    // Split 2 dragged onto the first row.
    const QPoint start = RowCentre(trackList, 2);
    QTest::mousePress(trackList.viewport(), Qt::LeftButton, {}, start);
    // The press alone is not yet a drag; this move of 30 pixels, still within the row, makes it
    // one.
    QTest::mouseMove(trackList.viewport(), start + QPoint(30, 2));
    ASSERT_TRUE(trackList.IsDragging());
    // The blinking begins with the drag itself, before a row has been dropped.
    EXPECT_TRUE(panel.IsBlinking());
    QTest::mouseMove(trackList.viewport(), RowCentre(trackList, 1));
    QTest::mouseMove(trackList.viewport(), RowCentre(trackList, 0));
    QTest::mouseRelease(trackList.viewport(), Qt::LeftButton, {}, RowCentre(trackList, 0));
    // The list shows the new order at once, while the track's records still hold the old one.
    EXPECT_EQ(Column(trackList, M::kName),
              (std::vector<std::string>{"Split 2", "Start/Finish", "Split 1"}));
    EXPECT_TRUE(m_track.SentSinceMark().empty()) << "the records wait for Apply Changes";

    // A drag across into the pit list moves nothing.
    const QPoint pitStart = RowCentre(pitList, 0);
    QTest::mousePress(pitList.viewport(), Qt::LeftButton, {}, pitStart);
    QTest::mouseMove(pitList.viewport(), pitStart + QPoint(30, 2));
    ASSERT_TRUE(pitList.IsDragging());
    // A widget keeps receiving the mouse while the button is held, so the pit list gets the events
    // even over the other list. The target is therefore taken through global coordinates into the
    // pit list's own.
    const QPoint overTrack = pitList.viewport()->mapFromGlobal(
        trackList.viewport()->mapToGlobal(RowCentre(trackList, 1)));
    QTest::mouseMove(pitList.viewport(), overTrack);
    QTest::mouseRelease(pitList.viewport(), Qt::LeftButton, {}, overTrack);
    EXPECT_EQ(Column(pitList, M::kName), (std::vector<std::string>{"Pit in", "Pit out"}));
    EXPECT_EQ(Column(trackList, M::kName),
              (std::vector<std::string>{"Split 2", "Start/Finish", "Split 1"}));

    // "Apply Changes" blinks: shown, amber and silver by turns.
    ASSERT_TRUE(panel.IsBlinking());
    // The timer handler is called directly, which gives one step of the blinking per call without
    // waiting for a real timer.
    panel.OnTimer(CDMTimelinesDialog::kBlinkTimer);
    EXPECT_TRUE(panel.GetApplyButton().isVisible());
    EXPECT_TRUE(panel.IsAmber());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(window, "setup", "timelines-panel")));
    panel.OnTimer(CDMTimelinesDialog::kBlinkTimer);
    EXPECT_FALSE(panel.IsAmber());
    panel.OnTimer(CDMTimelinesDialog::kBlinkTimer);

    // Start/finish is no longer first: asked, then three orders change.
    m_services.messageBox.answers = {IDYES};
    // Split 2 goes from 2 to 0, start/finish from 0 to 1 and split 1 from 1 to 2. The pit
    // timelines keep 3 and 4, since the refused drag changed nothing there.
    panel.GetApplyButton().click();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // The blinking ends as soon as the orders are sent, before the result manager has answered.
    EXPECT_FALSE(panel.IsBlinking());
    EXPECT_FALSE(panel.GetApplyButton().isVisible());
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>(3, DM_ModifyTimeline));
    m_track.Rm().Answer();
    EXPECT_EQ(m_track.Track().FindTimeline(0x0A02)->GetOrder(), 0);
    EXPECT_EQ(m_track.Track().FindTimeline(0x0101)->GetOrder(), 1);
}

TEST_F(TimelineWindowsTest, AReadOnlyPanelStartsNoDragAndSendsNothing) {
    QWidget window;
    window.resize(440, 420);
    CDMTimelinesDialog panel(&window);
    panel.setGeometry(0, 0, 440, 420);
    // The second argument makes the panel read-only. The gestures that follow are those of the
    // drag test, so a difference in the outcome comes from this flag.
    panel.SetLinks(&m_track.Data(), true, &window);
    panel.SetTrack(&m_track.Track());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CTimelineListCtrl& trackList = panel.GetList(M::kTrackList);
    const QPoint start = RowCentre(trackList, 2);
    QTest::mousePress(trackList.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(trackList.viewport(), start + QPoint(30, 2));
    QTest::mouseMove(trackList.viewport(), RowCentre(trackList, 0));
    QTest::mouseRelease(trackList.viewport(), Qt::LeftButton, {}, RowCentre(trackList, 0));
    EXPECT_FALSE(panel.IsBlinking());
    EXPECT_EQ(Column(trackList, M::kName),
              (std::vector<std::string>{"Start/Finish", "Split 1", "Split 2"}));

    // No choice is queued, so the menu is just shown and its entries can be examined.
    emit trackList.customContextMenuRequested(RowCentre(trackList, 1));
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    const auto& menu = m_services.menuRunner.shown[0];
    EXPECT_FALSE(menu[0].enabled) << "Add";
    // Editing stays available, while the entries that add or delete a timeline are disabled.
    EXPECT_TRUE(menu[1].enabled) << "Edit";
    EXPECT_FALSE(menu[2].enabled) << "Delete";
    EXPECT_FALSE(menu[4].enabled) << "This is a Lap Counter is never chosen";
    // The commands act on the selected row, so one is selected; otherwise they could fail for want
    // of a timeline.
    trackList.SetRowSelected(1, true);
    EXPECT_FALSE(panel.RunCommand(M::kTrackList, CDMTimelinesDialog::kDelete));
    EXPECT_FALSE(panel.RunCommand(M::kTrackList, CDMTimelinesDialog::kFirstAfterPitOut));
    // Called directly, past the hidden button: the read-only check has to hold in the panel and
    // not just in what it shows.
    panel.ApplyOrder();
    EXPECT_TRUE(m_track.SentSinceMark().empty());
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

// Split 1 is the exit of sector 1 and the entry of sector 2: sector 1 goes, sector 2 is moved to
// start/finish in the section dialog, then the timeline is deleted.
TEST_F(TimelineWindowsTest, ThePanelDeletesATimelineAfterItsSectionsAreHandled) {
    QWidget window;
    CDMTimelinesDialog panel(&window);
    panel.SetLinks(&m_track.Data(), false, &window);
    panel.SetTrack(&m_track.Track());
    std::vector<std::string> offered;
    // The runner takes the place of the modal loop: it shows the dialog, works its controls and
    // hands back the result as that loop would. The first runner, for the timeline dialog, is left
    // empty because this deletion does not open one.
    panel.SetDialogRunners({}, [&](CSectionDialog& dialog) {
        dialog.show();
        CUTF8ComboBox& entry = Combo(dialog, CSectionDialog::kEntryId);
        for (int i = 0; i < entry.count(); ++i) {
            offered.push_back(entry.itemText(i).toStdString());
        }
        // The first entry is start/finish, since the combo box lists the timelines by order.
        entry.setCurrentIndex(0);
        ClickOk(dialog);
        return dialog.result();
    });
    // In turn: delete split 1, delete sector 1, and do not delete sector 2, which opens the
    // section dialog.
    m_services.messageBox.answers = {IDYES, IDYES, IDNO};
    panel.GetList(M::kTrackList).SetRowSelected(1, true);
    panel.DeleteSelectedTrackTimeline();
    // The track has five timelines, two of them in the pit lane, and the dialog leaves out split
    // 1.
    EXPECT_EQ(offered.size(), 4u) << "every timeline but the one that goes";
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Split 1   (S1)"), 0);
    EXPECT_EQ(m_track.SentSinceMark(),
              (std::vector<uint16_t>{DM_DeleteSection, DM_ModifySection, DM_DeleteTimeline}));
    m_track.Rm().Answer();
    // The panel's list changes when it is told of the removal, which comes after the answer, as it
    // would from the track.
    panel.OnTimelineRemoved(0x0A01);
    EXPECT_EQ(Column(panel.GetList(M::kTrackList), M::kName),
              (std::vector<std::string>{"Start/Finish", "Split 2"}));
    // Stays null if sector 2 was deleted instead of moved, which the ASSERT below catches before
    // the entry is read.
    const CSection* moved = nullptr;
    auto& sections = m_track.Track().GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        if (sections.GetAt(i)->GetId() == m_sector2) {
            moved = static_cast<const CSection*>(sections.GetAt(i));
        }
    }
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetEntryTimelineId(), 0x0101u);
    // Sector 1 is gone; sector 2 and the pit lane section remain.
    EXPECT_EQ(sections.GetCount(), 2u);
}

TEST_F(TimelineWindowsTest, AnAddedTimelineEndsItsListAndTakesItsOrder) {
    QWidget window;
    CDMTimelinesDialog panel(&window);
    panel.SetLinks(&m_track.Data(), false, &window);
    panel.SetTrack(&m_track.Track());
    panel.SetDialogRunners(
        [&](CTimelineDialog& dialog) {
            // The values are typed as a user would enter them; 100000 cm are 1.0 km, behind split
            // 2 at 0.9 km and within the lap. The type is left as the dialog offers it.
            dialog.show();
            SetText(dialog.GetDlgItem(CTimelineDialog::kNameId), "Split 3");
            SetText(dialog.GetDlgItem(CTimelineDialog::kShortNameId), "S3");
            SetText(dialog.GetDlgItem(CTimelineDialog::kDistanceId), "100000");
            ClickOk(dialog);
            return dialog.result();
        },
        {});
    m_services.menuRunner.choices.push_back(CDMTimelinesDialog::kAdd);
    CTimelineListCtrl& trackList = panel.GetList(M::kTrackList);
    // The menu is requested near the bottom edge of the viewport instead of at a row's centre, as
    // adding needs no selected timeline.
    emit trackList.customContextMenuRequested(QPoint(5, trackList.viewport()->height() - 5));
    // Just the new timeline is sent at this point. Its final order and the shifted pit timelines
    // follow when the panel hears that it exists.
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>{DM_AddTimeline});
    m_track.Rm().Answer();
    // A new mark separates the request to add from the renumbering that OnTimelineAdded sends.
    m_track.Mark();
    panel.OnTimelineAdded(0x0A03);
    EXPECT_EQ(Column(trackList, M::kName),
              (std::vector<std::string>{"Start/Finish", "Split 1", "Split 2", "Split 3"}));
    // Split 3 takes order 3, the pit timelines move on to 4 and 5.
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>(3, DM_ModifyTimeline));
    m_track.Rm().Answer();
    // Orders are shown counted from one, so the stored order 3 of split 3 reads "4".
    EXPECT_EQ(Column(trackList, M::kOrder), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(TimelineWindowsTest, TheTrackPictureMenuAddsATimelineWhereItWasClicked) {
    QWidget window;
    CDMTimelinesDialog panel(&window);
    panel.SetLinks(&m_track.Data(), false, &window);
    panel.SetTrack(&m_track.Track());
    // A copy, because the dialog and its input are gone when the runner has returned. Cancelling
    // the dialog keeps the track as it is for the rest of the test.
    TimelineModel::Input seen;
    panel.SetDialogRunners(
        [&](CTimelineDialog& dialog) {
            seen = dialog.GetInput();
            return IDCANCEL;
        },
        {});
    // Over no timeline: the two entries; the pit one is chosen.
    m_services.menuRunner.choices.push_back(CDMTimelinesDialog::kAddPitTimeline);
    // 0x7777 is the id of no timeline on this track, which is how a click beside the timelines is
    // told apart from one on them.
    panel.ShowTrackPictureMenu(0x7777, 42.5, 17.25);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    ASSERT_EQ(m_services.menuRunner.shown[0].size(), 2u);
    EXPECT_EQ(m_services.menuRunner.shown[0][0].text, "Add Track Timeline");
    EXPECT_EQ(m_services.menuRunner.shown[0][1].text, "Add Pit Timeline");
    EXPECT_TRUE(seen.pit);
    EXPECT_EQ(seen.timelineId, 0u);
    EXPECT_EQ(seen.order, 2) << "after the pit list's two timelines";
    EXPECT_DOUBLE_EQ(seen.x, 42.5);
    EXPECT_DOUBLE_EQ(seen.y, 17.25);

    // Over a pit timeline: the pit list's own menu for it.
    panel.ShowTrackPictureMenu(0x0601, 1, 1);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 2u);
    const auto& menu = m_services.menuRunner.shown[1];
    ASSERT_EQ(menu.size(), 9u);
    EXPECT_EQ(menu[5].text, "This is Pit In");
    EXPECT_TRUE(menu[6].checked) << "Pit out is checked for the pit-out timeline";
    EXPECT_EQ(panel.GetList(M::kPitList).SelectedRow(), 1);

    // Read-only: both entries disabled, nothing opens.
    panel.SetLinks(&m_track.Data(), true, &window);
    // Cleared, so that the null track at the end shows that the runner was not called again.
    seen = {};
    m_services.menuRunner.choices.push_back(CDMTimelinesDialog::kAddTrackTimeline);
    panel.ShowTrackPictureMenu(0x7777, 1, 1);
    EXPECT_FALSE(m_services.menuRunner.shown.back()[0].enabled);
    EXPECT_FALSE(m_services.menuRunner.shown.back()[1].enabled);
    EXPECT_EQ(seen.track, nullptr);
}

// The opener of the panel, which hears of every change of the lists' selection.
class Opener : public CZelDialog {
public:
    Opener() : CZelDialog(0) {}
    int notices = 0;

protected:
    // Counts the notice and still passes the message on, so the dialog's usual handling goes on as
    // before.
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override {
        if (message == CDMTimelinesDialog::kSelectionMessage) {
            ++notices;
        }
        return CZelDialog::OnMessage(message, wParam, lParam);
    }
};

TEST_F(TimelineWindowsTest, TheOpenerHearsOfSelectionChangesAndRemovals) {
    Opener opener;
    CDMTimelinesDialog panel(&opener);
    panel.SetLinks(&m_track.Data(), false, &opener);
    panel.SetTrack(&m_track.Track());
    panel.GetList(M::kPitList).SetRowSelected(0, true);
    // The notice comes through the event loop and not within SetRowSelected, so events have to be
    // processed before the count can rise.
    EXPECT_TRUE(ProcessEventsUntil([&] { return opener.notices == 1; }));
    EXPECT_TRUE(panel.GetList(M::kPitList).HasSelection());
    EXPECT_FALSE(panel.GetList(M::kTrackList).HasSelection());
    m_services.messageBox.answers = {IDYES};
    panel.DeleteSelectedPitTimeline();
    m_track.Rm().Answer();
    panel.OnTimelineRemoved(0x0501);
    // At least one more notice is required. The exact number is left open, as several steps of a
    // removal may change the selection.
    EXPECT_TRUE(ProcessEventsUntil([&] { return opener.notices >= 2; }));
    EXPECT_EQ(Column(panel.GetList(M::kPitList), M::kName), (std::vector<std::string>{"Pit out"}));
}

}  // namespace
