// The track records editor's private copy against a real result-manager client answered by the
// result manager stand-in: one record per class, imports that ask before overwriting, and the
// commit on Close that sends only what changed.
#include "console/setup/TrackRecords.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Track.h"
#include "core/model/TrackRecord.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/ScopedTimeZone.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Entry = CTrackRecords::Entry;

// Runs CTrackRecords through its whole round: load from the track, edit or merge, commit, and read
// the track again. The fixture puts track 12 into the client, and PutRecords fills it over the
// same commit path that the copy uses. A commit only sends messages, so Answer has to run before
// the track is read back. The import tests script the replies of the message box in m_services and
// then look at what was shown.
constexpr uint32_t kTrack = 12;

class TrackRecordsTest : public ::testing::Test {
protected:
    // The track arrives as a DM_AddTrack message from the server side, so the client's store
    // already knows it when a test body starts.
    TrackRecordsTest() {
        m_rm.Load();
        CModifyTrack track;
        track.SetId(kTrack);
        track.SetName("Club");
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
    }

    // Looks the track up on each call and dereferences the result at once, so it may only be used
    // while the client holds track 12.
    CTrack& Track() { return *m_rm.Comm().FindTrack(kTrack); }

    // Every entry becomes a new record on the track, and a single commit sends them together.
    // These messages count in the journal too, so a test that counts its own takes its starting
    // figures after this call.
    void PutRecords(const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            CModifyTrackRecord* record = Track().CreateNewTrackRecord();
            record->SetClass(entry.className);
            record->SetLapTime(entry.lapTime);
            record->SetDate(entry.date);
            record->SetComment(entry.comment);
        }
        m_rm.Comm().GetStore().CommitChanges(0, 0);
        m_rm.Answer();
    }

    // The track's records by class.
    std::map<std::string, Entry> OnTrack() {
        // Keyed by class: if the track ever held two records of one class, the later one would
        // hide the earlier. The map is a copy and stays valid while the track changes.
        std::map<std::string, Entry> held;
        CObjectVector<CBaseTrackRecord>& records = Track().GetTrackRecords();
        for (size_t i = 0; i < records.GetCount(); ++i) {
            const CBaseTrackRecord& r = *records.GetAt(i);
            held[r.GetClass()] = {r.GetClass(), r.GetLapTime(), r.GetDate(), r.GetComment()};
        }
        return held;
    }

    // The journal grows over the whole test, so callers subtract an earlier count to get what one
    // step sent.
    size_t Sent(uint16_t id) { return m_rm.JournalOf(id).size(); }

    EnglishLanguage m_english;
    FakeServices m_services;
    ResultManagerEcho m_rm;
};

// Deliberately not in order: sorted by class bytes they become Cup, F4, GT3, so index 0 in a
// loaded copy is Cup. The lap times are whole thousandths and lose nothing when written to a file.
const std::vector<Entry> kThree = {{"GT3", 83'456'000, 1'000'000, "dry"},
                                   {"Cup", 90'000'000, 2'000'000, ""},
                                   {"F4", 95'500'000, 3'000'000, "wet"}};

// Classes compare byte by byte, not as numbers or without regard to case: "10" comes before "9"
// because '1' is less than '9', and "B" before "b". GetAt gives null for an index past the end.
TEST_F(TrackRecordsTest, TheCopyHoldsTheTrackSortedByClassBytes) {
    PutRecords({{"b", 1, 1, ""}, {"B", 2, 2, ""}, {"9", 3, 3, ""}, {"10", 4, 4, ""}});
    CTrackRecords list(m_rm.Comm(), kTrack);
    list.LoadFromTrack();
    std::vector<std::string> classes;
    for (const Entry& entry : list.GetEntries()) {
        classes.push_back(entry.className);
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"10", "9", "B", "b"}));
    EXPECT_EQ(list.GetAt(4), nullptr);

    // A track id the client does not know gives an empty copy. It can still be edited, but its
    // commit sends nothing and returns 0.
    CTrackRecords missing(m_rm.Comm(), 99);
    missing.LoadFromTrack();
    EXPECT_EQ(missing.GetCount(), 0u);
    missing.AddNew()->lapTime = 1;
    EXPECT_EQ(missing.Commit(), 0u);
}

TEST_F(TrackRecordsTest, AClassHasOneRecord) {
    PutRecords(kThree);
    CTrackRecords list(m_rm.Comm(), kTrack);
    list.LoadFromTrack();
    Entry* added = list.AddNew();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->lapTime, 0);
    // A second new entry waits until the first has its class.
    EXPECT_EQ(list.AddNew(), nullptr);
    // The new entry, its class still empty, stands at the end of the list.
    const size_t last = list.GetCount() - 1;
    // A class already in use is refused and the entry keeps the class it had. "cup" is accepted
    // after that because classes differ by case, and with the class filled in AddNew works again.
    EXPECT_FALSE(list.SetClass(last, "Cup"));
    EXPECT_EQ(list.GetAt(last)->className, "");
    EXPECT_TRUE(list.SetClass(last, "cup"));
    EXPECT_NE(list.AddNew(), nullptr);
    // An entry keeps its own class.
    EXPECT_TRUE(list.SetClass(0, list.GetAt(0)->className));
}

// Each case edits a copy of the same three records and names how many add, modify and delete
// messages the commit may send, with the lap times that must then be on the track.
TEST_F(TrackRecordsTest, CloseSendsOnlyWhatChanged) {
    struct Case {
        const char* name;
        std::function<void(CTrackRecords&)> edit;
        size_t added, modified, deleted;
        std::map<std::string, int64_t> after;  // class and lap time on the track
    };
    const std::vector<Case> cases = {
        {"unchanged",
         [](CTrackRecords&) {},
         0,
         0,
         0,
         {{"GT3", 83'456'000}, {"Cup", 90'000'000}, {"F4", 95'500'000}}},
        {"edited",
         [](CTrackRecords& l) {
             // Two entries are touched in different fields, which makes two modify messages. GT3
             // is unchanged and must not be sent.
             l.FindByClass("Cup")->lapTime = 89'000'000;
             l.FindByClass("F4")->comment = "new";
         },
         0,
         2,
         0,
         {{"GT3", 83'456'000}, {"Cup", 89'000'000}, {"F4", 95'500'000}}},
        {"deleted",
         [](CTrackRecords& l) { l.Remove(0); },
         0,
         0,
         1,
         {{"GT3", 83'456'000}, {"F4", 95'500'000}}},
        {"lap 0",
         [](CTrackRecords& l) {
             // A lap time of 0 means no record. The new entry is therefore never added, and F4,
             // which the track already holds, is deleted.
             Entry* added = l.AddNew();
             added->className = "New";
             l.FindByClass("F4")->lapTime = 0;
         },
         0,
         0,
         1,
         {{"GT3", 83'456'000}, {"Cup", 90'000'000}}},
        {"no class",
         [](CTrackRecords& l) {
             // A lap time alone is not enough: without a class the entry is left out of the
             // commit.
             Entry* added = l.AddNew();
             added->lapTime = 70'000'000;
         },
         0,
         0,
         0,
         {{"GT3", 83'456'000}, {"Cup", 90'000'000}, {"F4", 95'500'000}}},
        {"renamed",
         [](CTrackRecords& l) {
             // Index 0 is Cup. The class identifies a record, so a rename goes out as one delete
             // and one add, not as a modification. "Cup 2026" still sorts first, so index 0
             // remains the same entry for the next line.
             ASSERT_TRUE(l.SetClass(0, "Cup 2026"));
             l.GetAt(0)->date = 4'000'000;
         },
         1,
         0,
         1,
         {{"GT3", 83'456'000}, {"Cup 2026", 90'000'000}, {"F4", 95'500'000}}},
        {"added",
         [](CTrackRecords& l) {
             Entry* added = l.AddNew();
             ASSERT_TRUE(l.SetClass(l.GetCount() - 1, "Junior"));
             // Looked up again by class, so the edit does not depend on the pointer from AddNew
             // still meaning this entry after SetClass.
             added = l.FindByClass("Junior");
             added->lapTime = 99'000'000;
         },
         1,
         0,
         0,
         {{"GT3", 83'456'000}, {"Cup", 90'000'000}, {"F4", 95'500'000}, {"Junior", 99'000'000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh track each time.
        for (const auto& [name, entry] : OnTrack()) {
            // OnTrack returned a map of its own, so deleting from the track does not disturb this
            // loop.
            Track().DeleteTrackRecord(*Track().FindTrackRecord(name));
        }
        m_rm.Answer();
        PutRecords(kThree);
        // Taken after the clean-up and the refill, because filling the track sends messages of the
        // same kind as the commit under test.
        const size_t added = Sent(DM_AddTrackRecord);
        const size_t modified = Sent(DM_ModifyTrackRecord);
        const size_t deleted = Sent(DM_DeleteTrackRecord);

        CTrackRecords list(m_rm.Comm(), kTrack);
        list.LoadFromTrack();
        c.edit(list);
        EXPECT_EQ(list.Commit(), c.added + c.modified + c.deleted);
        m_rm.Answer();
        EXPECT_EQ(Sent(DM_AddTrackRecord) - added, c.added);
        EXPECT_EQ(Sent(DM_ModifyTrackRecord) - modified, c.modified);
        EXPECT_EQ(Sent(DM_DeleteTrackRecord) - deleted, c.deleted);
        std::map<std::string, int64_t> after;
        for (const auto& [name, entry] : OnTrack()) {
            after[name] = entry.lapTime;
        }
        EXPECT_EQ(after, c.after);
        // What the copy held is what the track now holds.
        for (const Entry& entry : list.GetEntries()) {
            // Indexing gives an empty Entry for a class the track lacks. An entry the commit left
            // out, such as the one with no class and a lap of 70'000'000, would therefore fail
            // here if it stayed in the copy.
            EXPECT_EQ(OnTrack()[entry.className], entry);
        }
    }
}

TEST_F(TrackRecordsTest, AnImportMergesAndAsksBeforeOverwriting) {
    TempDir folder;
    const std::string file = (folder.Path() / "import.xml").string();
    // Cup clashes with a record already in the copy, Junior does not, so one file covers both the
    // question and the silent addition.
    ASSERT_EQ(CTrackRecordsFile::Save(
                  file, {{"Cup", 88'000'000, 5, "imported"}, {"Junior", 99'000'000, 6, ""}}),
              0);
    struct Case {
        const char* name;
        std::vector<int> answers;
        int64_t cupLap;
        size_t added, overwritten, kept;
    };
    // Yes replaces the lap of 90'000'000 with 88'000'000 and counts as overwritten; No leaves it
    // and counts as kept. Junior is added in both cases.
    for (const Case& c : std::vector<Case>{{"yes", {IDYES}, 88'000'000, 1, 1, 0},
                                           {"no", {IDNO}, 90'000'000, 1, 0, 1}}) {
        SCOPED_TRACE(c.name);
        m_services.messageBox.shown.clear();
        m_services.messageBox.answers.assign(c.answers.begin(), c.answers.end());
        CTrackRecords list(m_rm.Comm(), kTrack);
        // The copy is filled by merging instead of loading from the track. The three classes
        // differ, so no question is asked here and none of the scripted answers is used up.
        for (const Entry& entry : kThree) {
            list.Merge({entry});
        }
        const CTrackRecords::ImportResult result = list.LoadFile(file);
        EXPECT_FALSE(result.refused);
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(result.overwritten, c.overwritten);
        EXPECT_EQ(result.kept, c.kept);
        ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
        EXPECT_EQ(m_services.messageBox.shown[0].caption, "Overwrite Record?");
        // The existing time comes first and the imported one second, both in the long form:
        // 90'000'000 is shown as 0:01:30.000.
        EXPECT_EQ(m_services.messageBox.shown[0].text,
                  "A track record for \"Cup\" already exists.\r\nDo you want to overwrite the "
                  "existing record \"0:01:30.000\" with the imported record \"0:01:28.000\"?");
        EXPECT_EQ(m_services.messageBox.shown[0].style, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(list.FindByClass("Cup")->lapTime, c.cupLap);
        EXPECT_EQ(list.FindByClass("Junior")->lapTime, 99'000'000);
        // Merging keeps the order by class, which gives Cup, F4, GT3, Junior.
        ASSERT_EQ(list.GetCount(), 4u);
        EXPECT_EQ(list.GetAt(0)->className, "Cup");
        EXPECT_EQ(list.GetAt(3)->className, "Junior");
    }

    // A malformed file changes nothing and asks nothing.
    m_services.messageBox.shown.clear();
    WriteFile(file,
              "<TRACKRECORDS>\r\n<RECORD class=\"Z\" laptime=\"1:00.0\"/>\r\n"
              "<RECORD laptime=\"1:00.0\"/>\r\n</TRACKRECORDS>\r\n");
    CTrackRecords list(m_rm.Comm(), kTrack);
    list.Merge(kThree);
    const CTrackRecords::ImportResult result = list.LoadFile(file);
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.failure.problem, CTrackRecordsFile::Problem::kNoClass);
    EXPECT_EQ(result.failure.line, 3);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

// The copy starts empty, so the second "A" can only clash with the first one from the same list.
// Each record is thus checked against those merged just before it, not merely against what the
// copy held at the start.
TEST_F(TrackRecordsTest, AFileOfTwoRecordsOfOneClassAsksForTheSecond) {
    CTrackRecords list(m_rm.Comm(), kTrack);
    m_services.messageBox.answers = {IDNO};
    const CTrackRecords::ImportResult result =
        list.Merge({{"A", 1'000, 1, "first"}, {"A", 2'000, 2, "second"}});
    EXPECT_EQ(result.added, 1u);
    EXPECT_EQ(result.kept, 1u);
    EXPECT_EQ(m_services.messageBox.shown.size(), 1u);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0)->comment, "first");
}

TEST_F(TrackRecordsTest, ADateTypedInAnotherZoneStaysTheDateTyped) {
    // 02:30 on the morning New York moves its clocks forward: no such local time there.
    ScopedTimeZone zone("America/New_York");
    // The fields are counted as if in UTC, whatever the local zone. 10 March 2024 begins at second
    // 1'710'028'800, and 2:30:15 adds 9'015, giving 1'710'037'815 seconds, then times a million.
    // Converting through local time would shift the date, as this hour does not exist in New York.
    const int64_t date = CTrackRecords::DateOf(2024, 3, 10, 2, 30, 15);
    EXPECT_EQ(date, 1'710'037'815'000'000);
    CTrackRecords list(m_rm.Comm(), kTrack);
    Entry* entry = list.AddNew();
    ASSERT_TRUE(list.SetClass(0, "GT3"));
    // The lap must not be 0, or the commit would leave the entry out.
    entry->lapTime = 83'000'000;
    entry->date = date;
    ASSERT_EQ(list.Commit(), 1u);
    m_rm.Answer();
    EXPECT_EQ(OnTrack()["GT3"].date, date);

    TempDir folder;
    const std::string file = (folder.Path() / "records.xml").string();
    // Three separate copies are used, so the date passes from an edit to the track, from the track
    // to a file, and from the file into an empty copy without sharing state.
    CTrackRecords stored(m_rm.Comm(), kTrack);
    stored.LoadFromTrack();
    ASSERT_EQ(stored.SaveFile(file), 0);
    EXPECT_NE(ReadFile(file).find("date=\"1710037815000000\""), std::string::npos);
    CTrackRecords read(m_rm.Comm(), kTrack);
    ASSERT_FALSE(read.LoadFile(file).refused);
    ASSERT_EQ(read.GetCount(), 1u);
    EXPECT_EQ(read.GetAt(0)->date, date);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ASSERT_TRUE(
        CTrackRecords::CalendarOf(read.GetAt(0)->date, year, month, day, hour, minute, second));
    EXPECT_EQ((std::vector<int>{year, month, day, hour, minute, second}),
              (std::vector<int>{2024, 3, 10, 2, 30, 15}));
}

// Hours and minutes that are zero are left out and the first field shown is not padded, unlike the
// long form, which would give 0:01:23.456 for the first value. Digits below a thousandth are cut
// here as well, and "no time" gives empty text.
TEST_F(TrackRecordsTest, TheListShowsShortTimes) {
    EXPECT_EQ(CTrackRecords::FormatListTime(83'456'789), "1:23.456");
    EXPECT_EQ(CTrackRecords::FormatListTime(59'123'000), "59.123");
    EXPECT_EQ(CTrackRecords::FormatListTime(3'723'004'000), "1:02:03.004");
    EXPECT_EQ(CTrackRecords::FormatListTime(-1'500'000), "-1.500");
    EXPECT_EQ(CTrackRecords::FormatListTime(CTrackRecordsFile::kNoTime), "");
}

}  // namespace
