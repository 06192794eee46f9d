// Runs in a running data manager: Runs.data byte for byte and across restarts, the default run
// always there, the older RunSetup.dat never replacing the current file, runs added, started,
// stopped, cleared and deleted by the consoles with their ranges told to every client and the
// file written at once, the virtual decoder manager told of the run state and of the active
// run's sport, "run%X" in the store, and competitors added to a run from its event.
#include "server/data/DMRunList.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMRun.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The process numbers of two consoles. Both use the module kConsole, so the tests tell them apart
// by process: the first usually sends a change and the second shows what the others are told.
constexpr uint32_t kFirst = 21;
constexpr uint32_t kSecond = 22;
// Added runs are numbered from here on, so the first one gets 0x40000001.
constexpr uint32_t kDefaultRunId = 0x40000000;
constexpr uint16_t kDecoderManager = 3;

// Little-endian bytes, field by field, as the files hold them.
class ByteText {
public:
    ByteText& U8(uint8_t v) { return Raw(&v, 1); }
    ByteText& U16(uint16_t v) { return Raw(&v, 2); }
    ByteText& U32(uint32_t v) { return Raw(&v, 4); }
    ByteText& U64(uint64_t v) { return Raw(&v, 8); }
    ByteText& D(double v) { return Raw(&v, 8); }
    // The length goes first as four bytes and the text follows without a terminator: "Final" gives
    // 05 00 00 00 and its five letters, and an empty text just four zero bytes.
    ByteText& S(const std::string& text) {
        U32(static_cast<uint32_t>(text.size()));
        m_bytes += text;
        return *this;
    }
    ByteText& Add(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    const std::string& Get() const { return m_bytes; }

private:
    ByteText& Raw(const void* data, size_t size) {
        // Copies the value as it lies in memory, which is little-endian on a little-endian
        // machine: U32(0x30) gives 30 00 00 00.
        m_bytes.append(static_cast<const char*>(data), size);
        return *this;
    }
    std::string m_bytes;
};

// A run record of Runs.data as a new run holds it, by hand.
std::string RunRecord(uint32_t id, uint32_t flags, uint32_t event, const std::string& name,
                      const std::vector<std::string>& values,
                      const std::vector<std::vector<uint32_t>>& ranges = {}) {
    ByteText bytes;
    // Fields, widths and order have to match the stored form exactly, because the tests compare a
    // whole file with this text or search a file for it. A field added to the stored form needs
    // its counterpart here at the same place.
    bytes.U32(id).U32(flags).U32(event).S(name).U32(0).U8(0).U16(0xFFFF);
    bytes.U64(std::numeric_limits<int64_t>::max()).U64(std::numeric_limits<int64_t>::max());
    bytes.U8(0).S("").U8(0).D(0.0).U8(0);
    bytes.U32(static_cast<uint32_t>(values.size()));
    for (const std::string& value : values) {
        bytes.S(value);
    }
    bytes.U32(0).U32(0);  // no parameters
    bytes.U32(static_cast<uint32_t>(ranges.size()));
    for (const auto& range : ranges) {
        // The three values a test passes are the first passing, the last passing and the time the
        // range was created. A last passing of 0xFFFFFFFF is an open range.
        bytes.U32(range[0]).U32(range[1]).U32(range[2]).U32(0).U32(0);
    }
    bytes.U32(0);  // no ignored timelines
    return bytes.Get();
}

class DMRunListTest : public DataManagerHarness {
protected:
    // The events file is written before the harness starts the manager, so that the manager loads
    // both events from it at its start. DropSent at the end clears what greeting the two consoles
    // sent.
    void SetUp() override {
        // The runs belong to a group of an event of the event file, so that they outlive a
        // restart; the group's sport is 7.
        CBaseEvent top;
        top.SetId(kTop);
        top.SetEventName("Meeting");
        top.SetDetailLines({"", "", "", "", ""});
        CBaseEvent group;
        group.SetId(kGroup);
        group.SetParentId(kTop);
        group.SetEventName("Juniors");
        // The fourth detail line holds the sport as text. The decoder manager's test later changes
        // the same line to "12".
        group.SetDetailLines({"", "", "", "7", ""});
        WriteEventsFile({&top, &group});
        DataManagerHarness::SetUp();
        Greet(kConsole, kFirst);
        Greet(kConsole, kSecond);
        DropSent();
    }

    CDMRunList& Runs() { return *m_manager->GetRunList(); }
    // For runs that must exist. Tests that expect a run to be gone ask Runs().Find and compare
    // with null.
    CDMRun& Run(uint32_t id) {
        CDMRun* run = Runs().Find(id);
        EXPECT_NE(run, nullptr);
        return *run;
    }

    // A run from the first console; its id.
    uint32_t AddRun(const std::string& name, uint32_t flags = CBaseRun::kDefaultFlags,
                    uint32_t event = kGroup) {
        CBaseRun run;
        // The id in the request doesn't decide the run's id. The list hands out its next free one,
        // so a second call that sends 0x40000001 again gets 0x40000002. The id that counts is the
        // first word of the reply, and 0 is returned when there is no reply.
        run.SetId(0x40000001);
        run.SetRunName(name);
        run.SetEventId(event);
        run.SetFlags(flags);
        auto reply = Handle(
            DM_AddRun, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, run); }, 5, kFirst);
        EXPECT_TRUE(reply);
        uint32_t id = 0;
        if (reply) {
            reply->GetUInt32(id);
        }
        return id;
    }
    // The run as the first console changes it: its flags set and cleared.
    std::unique_ptr<CMessage> SetFlags(uint32_t id, uint32_t set, uint32_t clear = 0) {
        // DM_ModifyRun carries a complete run, so the current settings are copied first and just
        // the flags differ. Bits are set before others are cleared, so a bit named in both
        // arguments ends up cleared.
        CBaseRun run;
        run.CopySettingsFrom(Run(id));
        run.SetId(id);
        run.SetFlags((Run(id).GetFlags() | set) & ~clear);
        return Handle(
            DM_ModifyRun, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, run); }, 6, kFirst);
    }
    // The reply is handed back for the test to read; it starts with the run id and the number of
    // the run's competitors.
    std::unique_ptr<CMessage> Open(uint32_t id, uint32_t process = kFirst) {
        return Handle(DM_OpenRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(id); }, 0, process);
    }
    void Close(uint32_t id, uint32_t process = kFirst) {
        Handle(DM_CloseRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(id); }, 0, process);
    }
    // The messages of the id sent to the process.
    std::vector<CMessage*> SentTo(uint16_t id, uint32_t process) {
        // Looks at messages to the console module and tells the consoles apart by process. Each
        // match is rewound, so a test can read its payload from the start even when the same
        // message was read before. The messages stay the harness's.
        std::vector<CMessage*> found;
        for (CMessage* message : Sent()) {
            if (message->GetId() == id && message->GetDestinationProcess() == process &&
                message->GetDestinationModule() == kConsole) {
                message->Rewind();
                found.push_back(message);
            }
        }
        return found;
    }
    // The 32-bit values of the messages of the id sent to the virtual decoder manager.
    std::vector<int32_t> ToDecoderManager(uint16_t id) {
        // Chosen by destination module alone, whatever the process. The first word of each payload
        // is read as a signed value, and the results keep the order of sending.
        std::vector<int32_t> values;
        for (CMessage* message : Sent()) {
            if (message->GetId() == id && message->GetDestinationModule() == kDecoderManager) {
                message->Rewind();
                int32_t value = 0;
                message->GetInt32(value);
                values.push_back(value);
            }
        }
        return values;
    }
    std::string RunsFile() { return ReadFile(DataFile("Runs.data")); }

    // The two events SetUp writes to the file: kTop has no group above it, and kGroup lies below
    // it and is the event AddRun uses by default.
    static constexpr uint32_t kTop = 0x80000001;
    static constexpr uint32_t kGroup = 0x80000002;
};

TEST_F(DMRunListTest, AFreshFolderHoldsTheDefaultRunAndWritesItByteForByte) {
    EXPECT_TRUE(Logged("Error loading run data. Not found"));
    ASSERT_EQ(Runs().GetCount(), 1u);
    CDMRun* def = Runs().GetDefaultRun();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetId(), kDefaultRunId);
    // The default run belongs to no event, and with its id taken the next free one follows
    // directly.
    EXPECT_EQ(def->GetEventId(), 0xFFFFFFFFu);
    EXPECT_EQ(Runs().GetNextId(), kDefaultRunId + 1);
    EXPECT_EQ(Runs().GetActiveRun(), nullptr);

    ASSERT_TRUE(m_manager->SaveAllLists());
    // One value for the built-in run field "Weather".
    const std::string expected =
        ByteText()
            .U32(kDataVersion)
            .U32(1)
            .Add(RunRecord(kDefaultRunId, 0x30, 0xFFFFFFFF, "Def@ult Run Properties", {""}))
            .Get();
    EXPECT_EQ(RunsFile(), expected);
    EXPECT_TRUE(Logged("1 runs saved"));
}

// A race set up and started at once: its event and track are on the disk no later than the run,
// so a server killed before the next timed save finds the run with both at its restart.
TEST_F(DMRunListTest, ARunsEventAndTrackAreWrittenNoLaterThanTheRun) {
    CBaseTrack track;
    track.SetName("Ring");
    Handle(
        DM_AddTrack, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, track); }, 0, kFirst);
    CBaseEvent event;
    event.SetId(0x80000099);
    event.SetEventName("Sprint");
    event.SetParentId(0xFFFFFFFF);
    // Refers to the track added above, which gets id 1 as the first one; the lookup at the end
    // confirms it. The event's own id is not known yet, since the one set here is replaced, so it
    // is read from the reply.
    event.SetTrackId(1);
    auto added = Handle(
        DM_AddEvent, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, event); }, 0, kFirst);
    ASSERT_TRUE(added);
    uint32_t eventId = 0;
    added->GetUInt32(eventId);
    const uint32_t id = AddRun("Sprint final", CBaseRun::kDefaultFlags, eventId);
    ASSERT_TRUE(Open(id, kFirst));
    ASSERT_TRUE(SetFlags(id, CBaseRun::kFlagStarted));

    // A kill now: what the next start reads is the files as they are.
    const char* const names[] = {"Runs.data", "Events.data", "Tracks.data"};
    // The files are copied while the manager still runs, since ending it could write the lists and
    // hide what a kill would leave behind. After the reset they are removed and put back from
    // these copies. A file that didn't exist yet stays missing, and the start below would then
    // miss its track or event.
    std::map<std::string, std::string> files;
    for (const char* name : names) {
        if (fs::exists(DataFile(name))) {
            files[name] = ReadFile(DataFile(name));
        }
    }
    m_manager.reset();
    for (const char* name : names) {
        fs::remove(DataFile(name));
    }
    for (const auto& [name, content] : files) {
        WriteFile(DataFile(name), content);
    }
    m_sent.clear();
    Start();
    EXPECT_FALSE(Logged("Error loading track data"));
    EXPECT_FALSE(Logged("Error loading event data"));
    ASSERT_NE(Runs().Find(id), nullptr);
    EXPECT_EQ(Run(id).GetEventId(), eventId);
    const CDMEvent* stored = m_manager->FindEvent(eventId);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetTrackId(), 1u);
    EXPECT_NE(m_manager->FindTrack(1), nullptr);
}

TEST_F(DMRunListTest, AnAddedRunTakesTheNextIdIsAnsweredAndCopied) {
    const uint32_t id = AddRun("Heat 1");
    EXPECT_EQ(id, 0x40000001u);
    EXPECT_EQ(Runs().GetNextId(), 0x40000002u);
    // One line for the one run field, "Weather".
    EXPECT_EQ(Run(id).GetTextLines().size(), 1u);
    // The sender has the answer; the other console a copy with the same run.
    ASSERT_EQ(SentTo(DM_AddRun, kSecond).size(), 1u);
    EXPECT_TRUE(SentTo(DM_AddRun, kFirst).empty());
    uint32_t copied = 0;
    SentTo(DM_AddRun, kSecond)[0]->GetUInt32(copied);
    EXPECT_EQ(copied, id);
    // The same message form comes back as the same id every time.
    EXPECT_EQ(AddRun("Heat 2"), 0x40000002u);
}

TEST_F(DMRunListTest, ARaceStartsStopsIsClearedAndDeleted) {
    const uint32_t id = AddRun("Final");
    ASSERT_TRUE(Open(id, kFirst));
    DropSent();

    // Start: a range opens at the passing count, every client hears of it, Runs.data is written.
    auto reply = SetFlags(id, CBaseRun::kFlagStarted);
    // Nothing is saved by the test itself from here on: what RunsFile returns after each step was
    // written by the manager while it handled the message.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_ModifyRun);
    CDMRun& run = Run(id);
    EXPECT_EQ(Runs().GetActiveRun(), &run);
    EXPECT_TRUE(run.HasFlag(0x200));
    // Starting sets this flag too, although the run has not been stopped. It marks a run that has
    // results, and the step after the start shows that it can't be taken away while the run is
    // running.
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagStopped));
    ASSERT_EQ(run.GetRanges().GetCount(), 1u);
    // No passing is stored, so the count is 0 and the range starts at passing 0. It has no end
    // yet, which the file holds as 0xFFFFFFFF in the record compared below.
    EXPECT_EQ(run.GetRanges().GetAt(0)->GetFirst(), m_manager->GetPassingCount());
    EXPECT_EQ(run.GetRanges().GetAt(0)->GetLast(), CBaseRange::kOpen);
    // The console that started the run is told of the range as well, unlike an added run, where
    // the sender just gets its answer. The range is made by the manager, so the sender can't know
    // it otherwise.
    for (uint32_t process : {kFirst, kSecond}) {
        ASSERT_EQ(SentTo(DM_AddRange, process).size(), 1u) << process;
    }
    EXPECT_TRUE(Logged("Run 'Final' [0x40000001] is started - Event 'Juniors'", 100));
    const std::string started = RunsFile();
    // Searched for and not compared with the whole file, because the default run stands in it too.
    EXPECT_NE(started.find(RunRecord(id, run.GetFlags(), kGroup, "Final", {""},
                                     {{0, 0xFFFFFFFF, run.GetRanges().GetAt(0)->GetCreated()}})),
              std::string::npos);

    // Taking "has results" from a running run changes nothing.
    SetFlags(id, 0, CBaseRun::kFlagStopped);
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagStopped));
    EXPECT_EQ(run.GetRanges().GetCount(), 1u);

    // Stop: no active run.
    DropSent();
    SetFlags(id, 0, CBaseRun::kFlagStarted);
    EXPECT_EQ(Runs().GetActiveRun(), nullptr);
    EXPECT_TRUE(Logged("Run 'Final' [0x40000001] is stopped - Event 'Juniors'", 100));

    // Clear: the ranges go, each told to every client.
    ASSERT_TRUE(SetFlags(id, CBaseRun::kFlagStarted));
    SetFlags(id, 0, CBaseRun::kFlagStarted);
    DropSent();
    // Results are cleared by taking kFlagStopped from a run that is not running. The same request
    // had no effect above, while the run was started.
    SetFlags(id, 0, CBaseRun::kFlagStopped | 0x800);
    EXPECT_EQ(run.GetRanges().GetCount(), 0u);
    EXPECT_TRUE(Logged("Clear results of 'Final' [0x40000001] - Event 'Juniors'", 100));

    // Delete while running: the range closes, no run is active, the file forgets it at once.
    SetFlags(id, CBaseRun::kFlagStarted);
    ASSERT_EQ(Runs().GetActiveRun(), &run);
    SetFlags(id, CBaseRun::kFlagDeleted);
    EXPECT_EQ(Runs().GetActiveRun(), nullptr);
    // The reference is still good: a deleted run stays in the list with its flag set and is just
    // left out of the file. Deleting also takes its started flag.
    EXPECT_FALSE(run.HasFlag(CBaseRun::kFlagStarted));
    EXPECT_TRUE(Logged("The run 'Final' [0x40000001] is deleted - Event 'Juniors'", 100));
    EXPECT_TRUE(Logged("The current run is deleted", 50));
    EXPECT_EQ(RunsFile().find("Final"), std::string::npos);
}

TEST_F(DMRunListTest, StoppingARunThatNeverSawAPassingDropsItsEmptyRange) {
    // With no passing stored the last id would be 0xFFFFFFFF, which leaves a range open to the
    // passings of every later run.
    ASSERT_EQ(m_manager->GetPassingCount(), 0u);
    // A run can be added with its started flag already set. It then starts with the DM_AddRun
    // message itself and has its open range at once, without a later change.
    const uint32_t id = AddRun("Warm up", CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    ASSERT_EQ(Run(id).GetRanges().GetCount(), 1u);
    DropSent();
    SetFlags(id, 0, CBaseRun::kFlagStarted);
    EXPECT_EQ(Run(id).GetRanges().GetCount(), 0u);
    ASSERT_EQ(SentTo(DM_DeleteRange, kSecond).size(), 1u);
    uint32_t runId = 0;
    // Starts at a value other than the expected 0, so a message without an index can't pass for
    // one that names range 0.
    uint32_t index = 9;
    SentTo(DM_DeleteRange, kSecond)[0]->GetUInt32(runId).GetUInt32(index);
    EXPECT_EQ(runId, id);
    EXPECT_EQ(index, 0u);
}

TEST_F(DMRunListTest, StoppingAnOlderRunLeavesTheActiveRunActive) {
    const uint32_t first = AddRun("A", CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    const uint32_t second = AddRun("B", CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    // Starting the second run makes it the active one, although the first was not stopped. More
    // than one run can carry the started flag, but the list has one active run.
    ASSERT_EQ(Runs().GetActiveRun(), &Run(second));
    // The first run kept its started bit; stopping it must not stop the passings of the second.
    EXPECT_TRUE(Run(first).HasFlag(CBaseRun::kFlagStarted));
    SetFlags(first, 0, CBaseRun::kFlagStarted);
    EXPECT_EQ(Runs().GetActiveRun(), &Run(second));
}

TEST_F(DMRunListTest, TheDefaultRunCannotBeDeleted) {
    // The request is a normal change message, and the manager handles it without setting the flag.
    // The default run must stay, because the list counts on having one.
    SetFlags(kDefaultRunId, CBaseRun::kFlagDeleted);
    EXPECT_FALSE(Run(kDefaultRunId).HasFlag(CBaseRun::kFlagDeleted));
    EXPECT_EQ(Runs().GetDefaultRun(), &Run(kDefaultRunId));
}

TEST_F(DMRunListTest, AnActiveRunIsActiveAgainAfterARestart) {
    const uint32_t id = AddRun("Race", CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    ASSERT_EQ(Runs().GetActiveRun(), &Run(id));
    Restart();
    ASSERT_NE(Runs().GetActiveRun(), nullptr);
    EXPECT_EQ(Runs().GetActiveRun()->GetId(), id);
    // Still one range: after the restart the run goes on with the range it had, and no second one
    // is opened. The two loaded runs are this one and the default run.
    EXPECT_EQ(Runs().GetActiveRun()->GetRanges().GetCount(), 1u);
    EXPECT_EQ(Runs().GetNextId(), id + 1);
    EXPECT_TRUE(Logged("2 runs loaded"));
}

TEST_F(DMRunListTest, DeletedRunsLeaveTheFileButNotTheClientsList) {
    AddRun("One");
    const uint32_t two = AddRun("Two");
    AddRun("Three");
    SetFlags(two, CBaseRun::kFlagDeleted);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // The default run, One and Three. The data for clients below counts four, as the deleted run
    // is still in the list until the restart, and afterwards three are loaded.
    EXPECT_TRUE(Logged("3 runs saved"));
    CVxBuffer all(256);
    Runs().WriteFullData(all);
    all.Rewind();
    uint32_t count = 0;
    all.GetUInt32(count);
    EXPECT_EQ(count, 4u);
    Restart();
    EXPECT_EQ(Runs().GetCount(), 3u);
    EXPECT_EQ(Runs().Find(two), nullptr);
}

TEST_F(DMRunListTest, TheOlderRunFileIsReadOnlyWithoutTheCurrentOneAndKept) {
    // The content has the same form as Runs.data; what makes it the older file is its name.
    const std::string older = ByteText()
                                  .U32(kDataVersion)
                                  .U32(1)
                                  .Add(RunRecord(0x40000005, 0x30, kGroup, "Old heat", {""}))
                                  .Get();
    // Alone: read, logged, kept in the backup folder, and written as Runs.data at the next save.
    m_manager.reset();
    fs::remove(DataFile("Runs.data"));
    WriteFile(DataFile("RunSetup.dat"), older);
    m_sent.clear();
    Start();
    ASSERT_NE(Runs().Find(0x40000005), nullptr);
    EXPECT_TRUE(Logged("Old run data has been converted (version: 5.9.0"));
    EXPECT_FALSE(fs::exists(DataFile("RunSetup.dat")));
    EXPECT_TRUE(fs::exists(DataFile("Backup/RunSetup.dat")));
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_NE(RunsFile().find("Old heat"), std::string::npos);

    // Beside the current file: the current file wins, the older one is moved aside unread.
    m_manager.reset();
    WriteFile(DataFile("RunSetup.dat"),
              ByteText()
                  .U32(kDataVersion)
                  .U32(1)
                  .Add(RunRecord(0x40000009, 0x30, kGroup, "Stray", {""}))
                  .Get());
    m_sent.clear();
    Start();
    EXPECT_NE(Runs().Find(0x40000005), nullptr);
    // Id 0x40000009 stands in the older file alone, so finding it would mean that the file was
    // read in spite of the current one. The backup name ends in "-2" because the first conversion
    // has already taken the plain name.
    EXPECT_EQ(Runs().Find(0x40000009), nullptr);
    EXPECT_FALSE(fs::exists(DataFile("RunSetup.dat")));
    EXPECT_TRUE(fs::exists(DataFile("Backup/RunSetup.dat-2")));
}

TEST_F(DMRunListTest, ANewerRunFileIsKeptAndSetAsideBeforeTheListWritesAgain) {
    m_manager.reset();
    const std::string newer = ByteText().U32(kDataVersion + 1).U32(0).Get();
    WriteFile(DataFile("Runs.data"), newer);
    m_sent.clear();
    Start();
    EXPECT_TRUE(Logged("Error loading run data. File is newer than current version"));
    ASSERT_NE(Runs().GetDefaultRun(), nullptr);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // The list has the default run but no change of its own, so saving leaves the newer file as it
    // is. Adding a run gives it something to write, and after the next save the newer file is
    // found as Runs.data.bad, byte for byte, beside a new Runs.data.
    EXPECT_EQ(RunsFile(), newer);
    AddRun("After");
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(ReadFile(DataFile("Runs.data.bad")), newer);
    EXPECT_NE(RunsFile().find("After"), std::string::npos);
}

TEST_F(DMRunListTest, RangesFromConsolesAreStampedToldAndWrittenAtOnce) {
    // With the clock standing still, the time stamped on the range equals the current time read by
    // the test afterwards, however long the steps in between take.
    m_environment.Clock().Set(1'700'000'000'000'000);
    const uint32_t id = AddRun("Practice");
    DropSent();
    // The console sends 0 as the last word, yet the range ends up with the current time: the
    // manager stamps a new range itself. It covers the passings 10 to 20.
    Handle(
        DM_AddRange, kConsole,
        [&](CVxBuffer& b) { b.PutUInt32(id).PutUInt32(10).PutUInt32(20).PutUInt32(0); }, 3,
        kFirst);
    CDMRun& run = Run(id);
    ASSERT_EQ(run.GetRanges().GetCount(), 1u);
    EXPECT_EQ(run.GetRanges().GetAt(0)->GetCreated(),
              static_cast<uint32_t>(GetCurrentTimeSeconds()));
    for (uint32_t process : {kFirst, kSecond}) {
        ASSERT_EQ(SentTo(DM_AddRange, process).size(), 1u);
    }
    EXPECT_NE(RunsFile().find(RunRecord(id, run.GetFlags(), kGroup, "Practice", {""},
                                        {{10, 20, run.GetRanges().GetAt(0)->GetCreated()}})),
              std::string::npos);

    struct Case {
        uint16_t id;
        uint32_t index;
        size_t ranges;
        size_t told;
    };
    // The rows build on one another and must stay in this order, because they share the one range
    // added above. Index 4 and index 1 both lie past it and tell nobody; index 0 is changed first
    // and then deleted, which leaves none.
    const Case cases[] = {
        {DM_ModifyRange, 4, 1, 0},  // past the end: ignored
        {DM_ModifyRange, 0, 1, 1},
        {DM_DeleteRange, 1, 1, 0},
        {DM_DeleteRange, 0, 0, 1},
    };
    for (const Case& c : cases) {
        DropSent();
        Handle(
            c.id, kConsole,
            [&](CVxBuffer& b) {
                b.PutUInt32(id).PutUInt32(c.index);
                // A change carries three more words after run and index, while a deletion ends
                // with the index.
                if (c.id == DM_ModifyRange) {
                    b.PutUInt32(10).PutUInt32(30).PutUInt32(77);
                }
            },
            3, kFirst);
        EXPECT_EQ(run.GetRanges().GetCount(), c.ranges) << c.id << " " << c.index;
        EXPECT_EQ(SentTo(c.id, kSecond).size(), c.told) << c.id << " " << c.index;
    }
    // A range message cut short changes nothing.
    const uint32_t before = static_cast<uint32_t>(run.GetRanges().GetCount());
    // The message stops after the run id and one more word, half of the four words a complete one
    // has. It must not add a range from what was read so far.
    Handle(DM_AddRange, kConsole, [&](CVxBuffer& b) { b.PutUInt32(id).PutUInt32(1); }, 3, kFirst);
    EXPECT_EQ(run.GetRanges().GetCount(), before);
    EXPECT_TRUE(Logged("ends early or is damaged", 10));
}

TEST_F(DMRunListTest, OpeningTwiceCountsOnceAndTheLastCloseStoresTheCompetitors) {
    const uint32_t id = AddRun("Heat");
    ASSERT_TRUE(Open(id, kFirst));
    ASSERT_TRUE(Open(id, kFirst));
    // Clients are counted by console and not by opening. If the second opening counted as well,
    // the single Close below would leave the run open and its competitors would not be stored.
    EXPECT_EQ(Run(id).GetClientCount(), 1u);
    CBaseCompetitor competitor;
    competitor.SetNumber("12");
    competitor.SetRegistration("R12");
    competitor.SetTransponders({4711});
    Handle(
        DM_AddCompetitor, kConsole,
        [&](CVxBuffer& b) {
            b.PutUInt32(id).PutUInt32(1);
            competitor.Serialize(b, false);
        },
        0, kFirst);
    ASSERT_EQ(Run(id).GetCompetitorContainer()->GetCompetitors().GetCount(), 1u);
    Close(id, kFirst);
    EXPECT_FALSE(Run(id).IsOpen());

    // Back from the store at the next opening, after a restart too.
    Restart();
    Greet(kConsole, kFirst);
    // The run was closed before the restart, so the competitor in this reply comes from the store.
    // Finding it by transponder 4711 shows that its transponders came back too, and not just the
    // count.
    auto reply = Open(id, kFirst);
    ASSERT_TRUE(reply);
    uint32_t runId = 0;
    uint32_t count = 0;
    reply->GetUInt32(runId).GetUInt32(count);
    EXPECT_EQ(runId, id);
    EXPECT_EQ(count, 1u);
    ASSERT_NE(Run(id).GetCompetitorContainer()->FindByTransponder(4711), nullptr);
}

TEST_F(DMRunListTest, ANewerStoredRunObjectOpensEmptyAndIsNeverWrittenOver) {
    const uint32_t id = AddRun("Heat");
    CVxBuffer newer(16);
    // A version one above the current one, followed by a word the test can recognise later.
    newer.PutUInt32(kDataVersion + 1).PutUInt32(0xABCDEF);
    ASSERT_TRUE(m_manager->StoreObject(CDataManager::StoredObjectKey("run", id), newer));
    ASSERT_TRUE(Open(id, kFirst));
    EXPECT_EQ(Run(id).GetCompetitorContainer()->GetCompetitors().GetCount(), 0u);
    EXPECT_TRUE(Logged("was written by a newer version", 10));
    // The announcement changes the open run, so the close that follows has something to store.
    // Without it the test would pass even if closing wrote over the newer value.
    Handle(
        DM_AddAnnouncement, kConsole,
        [&](CVxBuffer& b) {
            b.PutUInt32(id).PutUInt32(0).PutInt64(0).PutUInt8(1).PutString("Hello");
        },
        0, kFirst);
    Close(id, kFirst);
    ASSERT_TRUE(m_manager->SaveAllLists());
    CVxBuffer kept(16);
    // The newer value is reported as such but still put into the buffer, so its second word can be
    // checked against the one stored above.
    ASSERT_EQ(m_manager->LoadStoredObject(CDataManager::StoredObjectKey("run", id), kept),
              CDataManager::StoredObject::Newer);
    uint32_t version = 0;
    uint32_t word = 0;
    kept.GetUInt32(version).GetUInt32(word);
    EXPECT_EQ(word, 0xABCDEFu);
}

TEST_F(DMRunListTest, CompetitorsAreAddedFromTheEventOnlyWhereTheRulesAllowIt) {
    // The group's competitors, open by the second console.
    Handle(DM_OpenEvent, kConsole, [&](CVxBuffer& b) { b.PutUInt32(kGroup); }, 0, kSecond);
    CBaseCompetitor entry;
    entry.SetNumber("5");
    entry.SetRegistration("R5");
    // Both transponders belong to the same entry, but 9991 is a test transponder: even though the
    // group knows it, it must not bring the competitor into a run.
    entry.SetTransponders({1234, 9991});
    entry.SetTexts({"x"});
    Handle(
        DM_AddCompetitor, kConsole,
        [&](CVxBuffer& b) {
            b.PutUInt32(kGroup).PutUInt32(1);
            entry.Serialize(b, false);
        },
        0, kSecond);

    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t event;
        uint32_t transponder;
        bool mayAdd;
        bool added;
    };
    // The first row is the case that works, and each other row changes one thing in it: the
    // permission, the flag 0x2000, the transponder or the event. Each row gets its own run, so
    // none finds a competitor that an earlier row added.
    const Case cases[] = {
        {"found in the group", CBaseRun::kDefaultFlags, kGroup, 1234, true, true},
        {"not allowed", CBaseRun::kDefaultFlags, kGroup, 1234, false, false},
        {"copy from group", CBaseRun::kDefaultFlags | 0x2000, kGroup, 1234, true, false},
        {"test transponder", CBaseRun::kDefaultFlags, kGroup, 9991, true, false},
        {"unknown transponder", CBaseRun::kDefaultFlags, kGroup, 4321, true, false},
        {"topmost event only", CBaseRun::kDefaultFlags, kTop, 1234, true, false},
    };
    for (const Case& c : cases) {
        const uint32_t id = AddRun(c.what, c.flags, c.event);
        ASSERT_TRUE(Open(id, kFirst));
        DropSent();
        CBaseCompetitor* found = Run(id).FindOrAddCompetitor(c.transponder, c.mayAdd);
        EXPECT_EQ(found != nullptr, c.added) << c.what;
        // The run is open on the first console, which must therefore hear of the addition,
        // although FindOrAddCompetitor is called directly and not by a message.
        EXPECT_EQ(SentTo(DM_AddCompetitor, kFirst).size(), c.added ? 1u : 0u) << c.what;
        if (found != nullptr) {
            EXPECT_EQ(found->GetNumber(), "5");
            // The entry was sent with one text. Its copy in the run has as many texts as there are
            // competitor fields, whatever number the entry came with.
            EXPECT_EQ(found->GetTexts().size(), m_manager->GetCompetitorFields()->GetCount());
            // Found again without another addition.
            EXPECT_EQ(Run(id).FindOrAddCompetitor(c.transponder, true), found);
            EXPECT_TRUE(Logged("Competitor automatically added [0x" +
                                   CDataManager::StoredObjectKey("", id) + "]:",
                               100));
        }
    }
}

TEST_F(DMRunListTest, TheDecoderManagerHearsTheRunStateAndTheActiveRunsSport) {
    // Reports the decoder manager as present, since the tests before this one never had it. What
    // it is sent on arrival is dropped, so the checks below see just what the run causes.
    m_manager->OnModuleInfo(kDecoderManager, kProcess, kComputer, 1);
    DropSent();
    const uint32_t id = AddRun("Race");
    EXPECT_EQ(ToDecoderManager(DecoderManagerMessageIds::VDM_RunState), std::vector<int32_t>{1});
    DropSent();
    SetFlags(id, CBaseRun::kFlagStarted);
    // The run itself has no sport. It comes from the detail line of the run's group, where the
    // text "7" is turned into the number 7.
    EXPECT_EQ(ToDecoderManager(DecoderManagerMessageIds::VDM_SetSportType),
              std::vector<int32_t>{7});
    EXPECT_EQ(ToDecoderManager(DecoderManagerMessageIds::VDM_RunState), std::vector<int32_t>{1});

    // The active run's event changes its sport: module 3 follows.
    DropSent();
    CBaseEvent group;
    // Copies the settings of the stored event into a plain event, because the message has to carry
    // all of them and not just the changed sport.
    group = *m_manager->FindEvent(kGroup);
    group.SetDetailLines({"", "", "", "12", ""});
    Handle(
        DM_ModifyEvent, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, group); }, 0, kFirst);
    EXPECT_EQ(ToDecoderManager(DecoderManagerMessageIds::VDM_SetSportType),
              std::vector<int32_t>{12});

    // Master state 1 asks for the sport again.
    DropSent();
    // Nothing has changed since the last message, so the sport sent here answers the master state
    // alone.
    m_manager->OnMasterState(1);
    EXPECT_EQ(ToDecoderManager(DecoderManagerMessageIds::VDM_SetSportType),
              std::vector<int32_t>{12});
}

TEST_F(DMRunListTest, ADeletedEventStopsAndDeletesItsRunsAtOnce) {
    const uint32_t id = AddRun("Race", CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    ASSERT_EQ(Runs().GetActiveRun(), &Run(id));
    DropSent();
    CBaseEvent group;
    group = *m_manager->FindEvent(kGroup);
    // An event is deleted by a normal change message with this flag set. No message names the run:
    // the manager itself finds the runs of the deleted event, stops and deletes them, and tells
    // the console that sent the event as well.
    group.SetFlags(CBaseEvent::kFlagDeleted);
    Handle(
        DM_ModifyEvent, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, group); }, 0, kFirst);
    EXPECT_TRUE(Run(id).HasFlag(CBaseRun::kFlagDeleted));
    EXPECT_EQ(Runs().GetActiveRun(), nullptr);
    EXPECT_EQ(SentTo(DM_ModifyRun, kFirst).size(), 1u);
    EXPECT_EQ(RunsFile().find("Race"), std::string::npos);
    // The default run stays.
    EXPECT_FALSE(Run(kDefaultRunId).HasFlag(CBaseRun::kFlagDeleted));
}

TEST_F(DMRunListTest, RunFieldsFollowTheFieldMessages) {
    AddRun("Heat");
    DropSent();
    Handle(
        DM_AddField, kConsole,
        [](CVxBuffer& b) {
            // The first word chooses the list of fields, and 2 stands for the run fields, as the
            // count of run fields below confirms.
            b.PutUInt32(2);
            b.PutString("Track state").PutString("").PutInt32(50).PutUInt8(30).PutUInt8(0);
            b.PutInt32(0).PutUInt8(0).PutUInt32(0);
        },
        0, kFirst);
    EXPECT_EQ(Runs().GetFieldDefinitions().GetCount(), 2u);
    // Every run is adjusted when a field comes or goes, the default run included, so that each
    // keeps one text line per field. The other console gets the run list anew, once.
    EXPECT_EQ(Run(0x40000001).GetTextLines().size(), 2u);
    EXPECT_EQ(Run(kDefaultRunId).GetTextLines().size(), 2u);
    EXPECT_EQ(SentTo(DM_RunList, kSecond).size(), 1u);
    Handle(
        DM_DeleteField, kConsole, [](CVxBuffer& b) { b.PutUInt32(2).PutUInt32(0); }, 0, kFirst);
    EXPECT_EQ(Run(0x40000001).GetTextLines().size(), 1u);
}

}  // namespace
