// The track records editor on screen, offscreen, over a track answered by the result manager
// stand-in: the list and its editors, a class another record has refused, New waiting for a
// class, an import refused with its line, Close writing the copy back and Cancel keeping the
// track as it was; with the screenshot of the editor holding three records.
#include "console/setup/TrackRecordsDialog.h"

#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelListCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Track.h"
#include "core/model/TrackRecord.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTrack = 12;
// 2024-06-15 10:00 local time.
constexpr int64_t kJune15 = 1'718'445'600'000'000;

class TrackRecordsDialogTest : public ::testing::Test {
protected:
    TrackRecordsDialogTest() {
        m_styles.LoadDefaults();
        // The current table is a global pointer to a member of this fixture. It is set before the
        // dialog is shown, and the destructor resets it so that it does not outlive m_styles.
        CZelStyleTable::SetCurrent(&m_styles);
        m_rm.Load();
        CModifyTrack track;
        track.SetId(kTrack);
        track.SetName("Club");
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
        // Lap times are in microseconds: 83'456'000 is 83.456 seconds, shown as 1:23.456. The
        // records are created in neither class nor lap time order, and one comment holds quotation
        // marks, which must survive into the list.
        const struct {
            const char* className;
            int64_t lapTime;
            const char* comment;
        } records[] = {{"GT3", 83'456'000, "J. Smith, dry"},
                       {"Cup", 90'000'000, ""},
                       {"F4 Junior", 59'123'000, "Wet \"session\""}};
        for (const auto& r : records) {
            CModifyTrackRecord* record = Track().CreateNewTrackRecord();
            record->SetClass(r.className);
            record->SetLapTime(r.lapTime);
            record->SetDate(kJune15);
            record->SetComment(r.comment);
        }
        m_rm.Comm().GetStore().CommitChanges(0, 0);
        m_rm.Answer();
        m_sentBefore = TrackRecordMessages();
        m_dialog.SetContext(&m_rm.Comm(), kTrack);
        m_dialog.show();
        m_dialog.InitDialog();
    }
    ~TrackRecordsDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    CTrack& Track() { return *m_rm.Comm().FindTrack(kTrack); }
    // Adds up the added, modified and deleted record messages, so a comparison with m_sentBefore
    // notices a message of any of the three kinds.
    size_t TrackRecordMessages() {
        return m_rm.JournalOf(DM_AddTrackRecord).size() +
               m_rm.JournalOf(DM_ModifyTrackRecord).size() +
               m_rm.JournalOf(DM_DeleteTrackRecord).size();
    }
    std::vector<std::string> Row(int row) {
        std::vector<std::string> texts;
        for (int column = 0; column < m_dialog.List().GetColumnCount(); ++column) {
            texts.push_back(m_dialog.List().GetItemTextUtf8(row, column));
        }
        return texts;
    }
    void Select(int row) { m_dialog.List().selectRow(row); }
    // Setting the text from code involves no operator finishing the entry, so StoreClass is called
    // directly. It works on the selected entry.
    void TypeClass(const std::string& text) {
        m_dialog.ClassBox().lineEdit()->setText(QString::fromStdString(text));
        m_dialog.StoreClass();
    }
    void Close() {
        dynamic_cast<QPushButton*>(m_dialog.GetDlgItem(IDOK))->click();
        m_rm.Answer();
    }
    // Keyed by class, which works because a class has one record per track. Two records of the
    // same class would collapse into one entry here.
    std::map<std::string, int64_t> OnTrack() {
        std::map<std::string, int64_t> held;
        CObjectVector<CBaseTrackRecord>& records = Track().GetTrackRecords();
        for (size_t i = 0; i < records.GetCount(); ++i) {
            held[records.GetAt(i)->GetClass()] = records.GetAt(i)->GetLapTime();
        }
        return held;
    }

    // The application comes before every widget.
    struct Application {
        Application() { OffscreenApplication::Get(); }
    } m_application;
    TestEnglishTexts m_texts;
    CZelStyleTable m_styles;
    FakeServices m_services;
    ResultManagerEcho m_rm;
    size_t m_sentBefore = 0;
    // Declared last, so the dialog is destroyed before the client, the services and the
    // application it uses.
    CTrackRecordsDialog m_dialog;
};

TEST_F(TrackRecordsDialogTest, ListsTheRecordsAndEditsTheSelectedOne) {
    ASSERT_EQ(m_dialog.List().GetItemCount(), 3);
    EXPECT_EQ(m_dialog.List().GetColumnCount(), 4);
    // The rows are in class order: Cup, F4 Junior, GT3. Neither the order of creation nor the lap
    // times (1:30.000, 59.123, 1:23.456) would give this. A time below one minute is shown without
    // a minutes part.
    EXPECT_EQ(Row(0)[0], "1:30.000");
    EXPECT_EQ(Row(0)[1], "Cup");
    EXPECT_EQ(Row(1),
              (std::vector<std::string>{"59.123", "F4 Junior", CTrackRecords::FormatDate(kJune15),
                                        "Wet \"session\""}));
    EXPECT_EQ(Row(2)[0], "1:23.456");
    // Without a selection there is no entry to write to, so the editors are disabled.
    EXPECT_FALSE(m_dialog.ClassBox().isEnabled());
    EXPECT_FALSE(m_dialog.Comment().isEnabled());

    Select(2);
    EXPECT_TRUE(m_dialog.ClassBox().isEnabled());
    EXPECT_EQ(m_dialog.ClassBox().GetWindowTextUtf8(), "GT3");
    EXPECT_EQ(m_dialog.LapTime().GetDuration(), 83'456'000);
    // The stored date counts microseconds from the Unix epoch, and 1'718'445'600 seconds is 10:00
    // UTC on that day. The control's value is converted to UTC so that both sides are in the same
    // zone.
    EXPECT_EQ(m_dialog.Date().dateTime().toUTC().toString(Qt::ISODate).toStdString(),
              "2024-06-15T10:00:00Z");
    EXPECT_EQ(m_dialog.Comment().GetWindowTextUtf8(), "J. Smith, dry");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(m_dialog, "setup", "track-records")));

    m_dialog.Comment().SetWindowTextUtf8("J. Smith, damp");
    // A second off, typed as the operator types it.
    m_dialog.LapTime().SetCurrentField(DurationFieldModel::Field::kSeconds);
    QTest::keyClick(&m_dialog.LapTime(), Qt::Key_Down);
    EXPECT_EQ(Row(2)[3], "J. Smith, damp");
    EXPECT_EQ(Row(2)[0], "1:22.456");
    // Another record's class is refused, and the entry keeps its own.
    TypeClass("Cup");
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "A track record for \"Cup\" already exists. A class has one track record.");
    EXPECT_EQ(m_dialog.ClassBox().GetWindowTextUtf8(), "GT3");
    EXPECT_EQ(Row(2)[1], "GT3");
    // Nothing went to the server before Close.
    EXPECT_EQ(TrackRecordMessages(), m_sentBefore);
    Close();
    // The comment and the lap time were changed in separate steps but belong to one record, so
    // they go out as one message. The two untouched records send nothing.
    EXPECT_EQ(m_rm.JournalOf(DM_ModifyTrackRecord).size(), 1u);
    EXPECT_EQ(TrackRecordMessages(), m_sentBefore + 1);
    EXPECT_EQ(OnTrack()["GT3"], 82'456'000);
    EXPECT_EQ(Track().FindTrackRecord("GT3")->GetComment(), "J. Smith, damp");
}

TEST_F(TrackRecordsDialogTest, NewWaitsForItsClassAndIsDroppedWithoutLapTime) {
    m_dialog.OnNew();
    ASSERT_EQ(m_dialog.List().GetItemCount(), 4);
    EXPECT_TRUE(m_dialog.ClassBox().isEnabled());
    EXPECT_EQ(m_dialog.ClassBox().GetWindowTextUtf8(), "");
    // The first new entry still has no class, so a second New adds no row and asks for the class
    // instead.
    m_dialog.OnNew();
    EXPECT_EQ(m_dialog.List().GetItemCount(), 4);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Enter the class of the new track record first.");
    TypeClass("Historic");
    EXPECT_EQ(Row(3)[1], "Historic");
    // Deleted, and a new entry without lap time: Close deletes one record and sends nothing else.
    Select(0);
    // Row 0 is Cup. After the deletion F4 Junior, GT3 and the new Historic remain in the list, and
    // nothing is selected.
    m_dialog.OnDelete();
    EXPECT_EQ(m_dialog.List().GetItemCount(), 3);
    EXPECT_FALSE(m_dialog.ClassBox().isEnabled());
    Close();
    EXPECT_EQ(TrackRecordMessages(), m_sentBefore + 1);
    EXPECT_EQ(OnTrack(),
              (std::map<std::string, int64_t>{{"F4 Junior", 59'123'000}, {"GT3", 83'456'000}}));
}

TEST_F(TrackRecordsDialogTest, CancelKeepsTheTrackAsItWas) {
    Select(1);
    m_dialog.OnDelete();
    m_dialog.OnNew();
    TypeClass("Historic");
    // The new entry gets a class and, by one step up in the seconds, a lap time. It is therefore
    // complete, and its absence from the track is due to Cancel and not to a missing lap time.
    m_dialog.LapTime().SetCurrentField(DurationFieldModel::Field::kSeconds);
    QTest::keyClick(&m_dialog.LapTime(), Qt::Key_Up);
    m_dialog.reject();
    m_rm.Answer();
    EXPECT_EQ(TrackRecordMessages(), m_sentBefore);
    EXPECT_EQ(OnTrack().size(), 3u);
}

TEST_F(TrackRecordsDialogTest, ImportsAndExportsThroughTheFileDialogs) {
    TempDir folder;
    const std::string refused = (folder.Path() / "refused.xml").string();
    WriteFile(refused,
              "<TRACKRECORDS>\r\n<RECORD class=\"Z\" laptime=\"1:00.0\"/>\r\n"
              "<RECORD class=\"Y\" laptime=\"1:2x.3\"/>\r\n</TRACKRECORDS>\r\n");
    m_services.fileDialog.answers.push_back({true, refused, 0});
    m_dialog.OnImport();
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Open track record file");
    EXPECT_EQ(m_services.fileDialog.asked[0].filter, "Track record files (*.xml)");
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              refused + ", line 3: a record's lap time is not a time.\r\nNothing was imported.");
    EXPECT_EQ(m_dialog.List().GetItemCount(), 3);

    // Exported without ".xml", the name gets it; read back in, it adds what it holds.
    const std::string exported = (folder.Path() / "club records").string();
    m_services.fileDialog.answers.push_back({true, exported, 0});
    m_dialog.OnExport();
    EXPECT_EQ(m_services.fileDialog.asked[1].kind, "save");
    EXPECT_EQ(m_services.fileDialog.asked[1].filter, "XML files (*.xml)");
    const std::string written = ReadFile(exported + ".xml");
    // The opening tag has 14 characters and the line break two, which makes 16.
    EXPECT_EQ(written.substr(0, 16), "<TRACKRECORDS>\r\n");
    EXPECT_NE(written.find("class=\"F4 Junior\""), std::string::npos);

    // Cup is removed from the dialog's copy before the exported file is read back. It returns
    // without a question, while F4 Junior and GT3 are still listed and are asked about one by one;
    // both get No.
    Select(0);
    m_dialog.OnDelete();
    m_services.fileDialog.answers.push_back({true, exported + ".xml", 0});
    m_services.messageBox.answers = {IDNO, IDNO};
    m_dialog.OnImport();
    EXPECT_EQ(m_dialog.List().GetItemCount(), 3);
    EXPECT_EQ(Row(0)[1], "Cup");
    // The two classes still listed were asked for and kept.
    EXPECT_EQ(m_services.messageBox.shown.size(), 3u);
    Close();
    // Cup was deleted and added again with the same content, and Close sends nothing for it. What
    // counts is the difference between the copy and the track at that moment, not the steps that
    // led there.
    EXPECT_EQ(TrackRecordMessages(), m_sentBefore);
}

TEST_F(TrackRecordsDialogTest, TheClassBoxOffersEachClassOfTheDatabaseOnce) {
    constexpr uint32_t kDatabase = 0x80000000;
    // The competitor database, open since the store was loaded, gets six competitors.
    int number = 1;
    // Senior appears twice and one class is empty, so five competitors should give three choices:
    // Cup, Junior and Senior.
    for (const char* className : {"Senior", "Junior", "Senior", "", "Cup"}) {
        CModifyCompetitor* competitor = m_rm.Comm().NewCompetitor(kDatabase);
        ASSERT_NE(competitor, nullptr);
        competitor->SetNumber(std::to_string(number++));
        competitor->SetClass(className);
    }
    // A hidden competitor's class is not offered.
    CModifyCompetitor* hidden = m_rm.Comm().NewCompetitor(kDatabase);
    hidden->SetNumber("99");
    hidden->SetClass("Retired");
    hidden->SetHidden(1);
    m_rm.Comm().GetStore().CommitChanges(0, 0);
    m_rm.Answer();
    // The hidden competitor is included in this count, so its class is missing from the box
    // because it is hidden and not because it never arrived.
    ASSERT_EQ(m_rm.Comm().GetCompetitorCount(kDatabase), 6u);
    // The fixture's dialog was initialized before these competitors existed, so a second one is
    // opened to collect the classes now in the database.
    CTrackRecordsDialog dialog;
    dialog.SetContext(&m_rm.Comm(), kTrack);
    dialog.show();
    dialog.InitDialog();
    std::vector<std::string> offered;
    for (int i = 0; i < dialog.ClassBox().GetCount(); ++i) {
        std::string text;
        dialog.ClassBox().GetLBTextUtf8(i, text);
        offered.push_back(text);
    }
    // The choices are sorted and come from the competitors, not from the track's records: GT3 and
    // F4 Junior have records here but are not offered.
    EXPECT_EQ(offered, (std::vector<std::string>{"Cup", "Junior", "Senior"}));
    // A class no competitor has may be typed too.
    dialog.List().selectRow(0);
    dialog.ClassBox().lineEdit()->setText("Historic");
    dialog.StoreClass();
    EXPECT_EQ(dialog.Records()->GetAt(0)->className, "Historic");
}

}  // namespace
