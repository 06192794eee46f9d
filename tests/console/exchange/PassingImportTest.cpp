// The passing importer: decoder records read into passings (fields, transponders, times, records
// that are dropped), the file list with files that cannot be read, the batch a run receives
// against the result manager stand-in (order, fields, window edges, duplicates, a running run),
// a window across the change to summer time, and the worker stopped in the middle of a file.
#include "console/exchange/PassingImport.h"
#include "console/exchange/PassingImportPages.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/RunPassingsForm.h"
#include "tests/fakes/DecoderPassingFile.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/RunPassingsMessage.h"
#include "tests/fakes/ScopedTimeZone.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = DecoderPassingFile::Bytes;
using Passing = DecoderPassingFile::Passing;
// The fixture has this run running at first. The tests import into the other run, so they can tell
// "this run" from "another run".
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kTarget = RMCommFixture::kOtherRun;
// 2026-06-12 14:00:00 as a local time of day.
constexpr int64_t kAfternoon = 1781272800LL * 1000000;

// Keeps the order in which the importer read the passings, so comparing the numbers checks the
// order as well.
std::vector<uint32_t> Transponders(const CPassingImport& importer) {
    std::vector<uint32_t> numbers;
    for (const CModifyPassing& passing : importer.GetPassings()) {
        numbers.push_back(passing.GetTransponderCode());
    }
    return numbers;
}

// The messages of the id the comm sent from the mark on, in order.
std::vector<CMessage*> SentSince(ResultManagerEcho& echo, size_t mark, uint16_t id) {
    // The mark is a count of messages taken earlier, so it is also the index of the first message
    // sent after it.
    std::vector<CMessage*> messages;
    const std::vector<CMessage*> sent = echo.Sent();
    for (size_t i = mark; i < sent.size(); ++i) {
        if (sent[i]->GetId() == id) {
            messages.push_back(sent[i]);
        }
    }
    return messages;
}

// The passings of the run's DM_AddPassings messages from the mark on, in order.
std::vector<CBasePassing> PassingsSentSince(ResultManagerEcho& echo, size_t mark) {
    std::vector<CBasePassing> sent;
    // Joins the passings of several messages if there are any. Each message must name the target
    // run and be read to its end, so a test using this helper need not check that itself.
    for (CMessage* message : SentSince(echo, mark, DM_AddPassings)) {
        const RunPassingsMessage read = RunPassingsMessage::Read(*message);
        EXPECT_EQ(read.runId, kTarget);
        EXPECT_TRUE(read.complete);
        sent.insert(sent.end(), read.passings.begin(), read.passings.end());
    }
    return sent;
}

// The target run's flags in the DM_ModifyRun messages from the mark on, in order.
std::vector<uint32_t> RunFlagsSentSince(ResultManagerEcho& echo, size_t mark) {
    std::vector<uint32_t> flags;
    for (CMessage* message : SentSince(echo, mark, DM_ModifyRun)) {
        // The messages belong to the echo, which may still have to answer them. The read position
        // is noted here and put back after reading, so looking at a message does not change what
        // the echo finds.
        const uint32_t position = message->GetPosition();
        // The message may have been read before. Starting at its beginning with the error cleared
        // keeps that earlier reading from spoiling this one.
        message->Rewind();
        message->ClearError();
        // The record's id comes first; its reader starts after it.
        uint32_t runId = 0;
        message->GetUInt32(runId);
        CBaseRun run;
        run.Serialize(*message, true);
        message->SetPosition(position);
        // Changes to other runs are read too but left out, so the result holds one entry for each
        // change of the target.
        if (runId == kTarget) {
            flags.push_back(run.GetFlags());
        }
    }
    return flags;
}

TEST(PassingImportRecordsTest, EachFixtureGivesThePassingsRead) {
    // A record with the fixture's standard values, among them transponder 1234, which the cases
    // below expect.
    const Bytes valid = DecoderPassingFile::Record({});
    Bytes badCrc = valid;
    // One flipped bit is enough for the checksum to fail. The record then gives no passing, and it
    // does not count as dropped.
    badCrc[4] ^= 0x01;
    // The record starts four bytes before the first piece ends.
    Bytes split(CPassingImport::kPieceSize - 4, 0x00);
    // The zeros in front belong to no record and must be passed over. The first four bytes of the
    // record end up in the first piece and the rest in the next, so the parser has to keep them
    // between two calls.
    split.insert(split.end(), valid.begin(), valid.end());
    // Field 3 is written with two bytes where the importer takes four. The value 1234 would fit,
    // so the record is dropped for the field's size and not for its number.
    const Bytes shortTransponder =
        DecoderPassingFile::RawRecord(1, {{1, DecoderPassingFile::U32(5)},
                                          {3, DecoderPassingFile::U16(1234)},
                                          {129, DecoderPassingFile::U32(7)}});
    // The same for field 129, with field 3 in order this time, so that each size check is met on
    // its own.
    const Bytes shortDecoder = DecoderPassingFile::RawRecord(
        1, {{3, DecoderPassingFile::U32(1234)}, {129, DecoderPassingFile::U16(7)}});
    // Starts from the standard passing and changes one thing, so a case can only differ from the
    // valid record by what its name says.
    const auto with = [](auto change) {
        Passing passing;
        change(passing);
        return DecoderPassingFile::Record(passing);
    };
    const uint32_t coded = ParseTransponderCode("KTR-12345");
    // The expected list of the code text case holds this value. Were it 0, the code would not have
    // been understood and the case would prove nothing.
    ASSERT_NE(coded, 0u);
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<uint32_t> transponders;
        size_t dropped;
    };
    // Only a field of the wrong size counts as dropped. A bad checksum, another kind, a missing
    // field 129 and the numbers 9990 to 9999 give no passing and leave the count at 0. The numbers
    // 9989 and 10000 on either side are kept, which fixes both ends of that range.
    const Case cases[] = {
        {"valid", valid, {1234}, 0},
        {"bad CRC", badCrc, {}, 0},
        {"split across a piece boundary", split, {1234}, 0},
        {"no field 129", with([](Passing& p) { p.decoderId.reset(); }), {}, 0},
        {"kind 2", with([](Passing& p) { p.kind = 2; }), {}, 0},
        {"transponder 9989", with([](Passing& p) { p.transponder = 9989; }), {9989}, 0},
        {"transponder 9990", with([](Passing& p) { p.transponder = 9990; }), {}, 0},
        {"transponder 9999", with([](Passing& p) { p.transponder = 9999; }), {}, 0},
        {"transponder 10000", with([](Passing& p) { p.transponder = 10000; }), {10000}, 0},
        {"field 3 = 0 with a code text",
         with([](Passing& p) {
             // A transponder of 0 counts as not given, so the code text decides. The next case
             // leaves field 3 out altogether, and the plain digits "4711" become the number 4711.
             p.transponder = 0;
             p.codeText = "KTR-12345";
         }),
         {coded},
         0},
        {"no field 3, a code text",
         with([](Passing& p) {
             p.transponder.reset();
             p.codeText = "4711";
         }),
         {4711},
         0},
        {"a 2-byte field 3", shortTransponder, {}, 1},
        {"a 2-byte field 129", shortDecoder, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPassingImport importer;
        // Feeds the bytes in pieces as a file would be read, with the last piece holding only what
        // is left. In the split case this takes more than one call on the same importer.
        for (size_t at = 0; at < c.bytes.size(); at += CPassingImport::kPieceSize) {
            importer.ParseStream(c.bytes.data() + at,
                                 std::min(CPassingImport::kPieceSize, c.bytes.size() - at), 0);
        }
        EXPECT_EQ(Transponders(importer), c.transponders);
        EXPECT_EQ(importer.GetDroppedRecords(), c.dropped);
    }
}

TEST(PassingImportRecordsTest, FieldsAndTimeOfDayAreTakenAsTheDecoderWroteThem) {
    // In UTC the local time equals the time in the record, so the expected values need no shift.
    // The change to summer time has its own test further down.
    ScopedTimeZone zone("UTC");
    struct Case {
        const char* name;
        std::optional<int64_t> rtc;
        std::optional<int64_t> utc;
        int64_t time;
    };
    // The two times differ by 5 microseconds, so the result shows which field was used. Field 16
    // wins when it is set, a 0 in it counts as not set, and field 4 comes next.
    const Case cases[] = {
        {"field 16 before field 4", kAfternoon - 5, kAfternoon, kAfternoon},
        {"field 16 = 0: field 4", kAfternoon - 5, 0, kAfternoon - 5},
        {"field 4 alone", kAfternoon - 5, {}, kAfternoon - 5},
        {"neither", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPassingImport importer;
        Passing passing;
        passing.passingId = 77;
        passing.decoderId = 0x1234;
        passing.transponder = 4242;
        passing.strength = 131;
        passing.hits = 17;
        passing.rtcTime = c.rtc;
        passing.utcTime = c.utc;
        const Bytes bytes = DecoderPassingFile::Record(passing);
        importer.ParseStream(bytes.data(), bytes.size(), 0);
        ASSERT_EQ(importer.GetPassings().size(), 1u);
        const CModifyPassing& read = importer.GetPassings()[0];
        // The one time chosen goes into all three members. In the first case even the RTC time is
        // that of field 16 and not the record's own field 4.
        EXPECT_EQ(read.GetTimeOfDay(), c.time);
        EXPECT_EQ(read.GetRtcTime(), c.time);
        EXPECT_EQ(read.GetUtcTime(), c.time);
        EXPECT_EQ(read.GetDecoderPassingId(), 77u);
        EXPECT_EQ(read.GetDecoderId(), 0x1234u);
        EXPECT_EQ(read.GetTransponderCode(), 4242u);
        EXPECT_EQ(read.GetStrength(), 131);
        EXPECT_EQ(read.GetHits(), 17);
        // The rest keep a new passing's values.
        EXPECT_EQ(read.GetId(), 0u);
        EXPECT_EQ(read.GetBits(), 0);
        EXPECT_EQ(read.GetTimelineId(), 0u);
        EXPECT_EQ(read.GetCompetitorId(), CBasePassing::kNoCompetitor);
        EXPECT_EQ(read.GetDriver(), CBasePassing::kNoDriver);
    }
    // With neither time the passing lies outside any window after 1970.
    CPassingImport importer;
    // A passing without a time has time 0, and a window from 1 on is already enough to leave it
    // out.
    importer.SetTimeWindow(1, kAfternoon);
    EXPECT_FALSE(importer.IsInTimeWindow(CModifyPassing()));
}

TEST(PassingImportFilesTest, FilesThatCannotBeReadAreSkippedAndNamedTheOthersRead) {
    TempDir folder;
    // Builds full paths inside the temporary folder, so nothing is left behind after the test.
    const auto path = [&folder](const char* name) { return (folder.Path() / name).string(); };
    DecoderPassingFile first;
    first.Add({.passingId = 1, .transponder = 101});
    first.Add({.passingId = 2, .transponder = 102});
    ASSERT_TRUE(first.Write(path("a.k5")));
    DecoderPassingFile readOnly;
    readOnly.Add({.passingId = 3, .transponder = 103});
    ASSERT_TRUE(readOnly.Write(path("stick.k5")));
    // Without write permission the file can still be read, so the importer must open it for
    // reading only. Asking for write access would make it one of the skipped files.
    ASSERT_EQ(chmod(path("stick.k5").c_str(), 0444), 0);
    // A file with no records is written without error but has nothing to read. It is expected
    // among the skipped files, together with the missing one.
    ASSERT_TRUE(DecoderPassingFile().Write(path("empty.k5")));
    DecoderPassingFile last;
    last.Add({.passingId = 4, .transponder = 104});
    ASSERT_TRUE(last.Write(path("b.k5")));

    CPassingImport importer;
    // The names are separated by semicolons, and the one at the end must not add an empty name to
    // the skipped files. The bad files stand between good ones, so the test shows that reading
    // goes on after each.
    importer.SetFileList(path("a.k5") + ";" + path("missing.k5") + ";" + path("stick.k5") + ";" +
                         path("empty.k5") + ";" + path("b.k5") + ";");
    // Reads in the calling thread and returns when the list is done, unlike Start, so the results
    // can be looked at right away.
    importer.ReadFiles();
    EXPECT_FALSE(importer.IsBusy());
    EXPECT_EQ(Transponders(importer), (std::vector<uint32_t>{101, 102, 103, 104}));
    EXPECT_EQ(importer.GetSkippedFiles(),
              (std::vector<std::string>{path("missing.k5"), path("empty.k5")}));
    // Skipped files count as done too; otherwise the progress would stop short of 1.
    EXPECT_DOUBLE_EQ(importer.GetProgress(), 1.0);
    // A wrong name leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(path("missing.k5")));
}

class PassingImportRunTest : public ::testing::Test {
protected:
    PassingImportRunTest() {
        m_echo.Load();
        // The fixture's run is running; the tests start with none running.
        SetFlags(kRun, CBaseRun::kFlagStopped);
        // The importer needs the comm, to send the batch, and the target run. Attaching comes
        // after the fixture's data is loaded, because FindRun must find the run.
        m_importer.Attach(&m_echo.Comm(), m_echo.Comm().FindRun(kTarget), 0);
        // Comes last, so that the messages of the setup, among them the change that stops the
        // other run, are not taken for the importer's.
        Mark();
    }

    // What the tests look at is sent from here on.
    void Mark() { m_mark = m_echo.Sent().size(); }
    std::vector<CBasePassing> SentPassings() { return PassingsSentSince(m_echo, m_mark); }
    std::vector<uint32_t> RunFlagsSent() { return RunFlagsSentSince(m_echo, m_mark); }

    // Changes a run as the console would and lets the server answer before returning. This sends
    // messages itself, so a test that counts messages has to call Mark afterwards.
    void SetFlags(uint32_t runId, uint32_t flags) {
        m_echo.Comm().ModifyRun(runId)->SetFlags(flags);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    // The server's answer to the run's passings request.
    void DeliverRunPassings(const std::vector<CBasePassing>& passings) {
        // Until this has been called for the target, AddToRun answers kRunPassingsPending. An
        // empty list is enough: it says that the run holds nothing yet.
        m_echo.Deliver(DM_GetPassings, [&passings](CVxBuffer& b) {
            CRunPassingsForm::Write(b, kTarget, passings);
        });
    }
    // Hands over the whole file in one call without touching the disk; records cut by a piece's
    // end are tested separately.
    void Read(const DecoderPassingFile& file) {
        m_importer.ParseStream(file.GetBytes().data(), file.GetBytes().size(), 0);
    }

    // Declared before the importer, so it is destroyed after it and the comm stays valid for as
    // long as the importer may use it.
    ResultManagerEcho m_echo;
    CPassingImport m_importer;
    size_t m_mark = 0;
};

TEST_F(PassingImportRunTest, TheWindowGoesInOneBatchBetweenTheFlagsAndTheRunEndsStopped) {
    // The run is known to be empty, so nothing can be a duplicate and the window alone decides
    // what goes in.
    DeliverRunPassings({});
    DecoderPassingFile file;
    const int64_t from = kAfternoon;
    // The window is 600,000,000 microseconds long, which is ten minutes.
    const int64_t to = kAfternoon + 600'000'000;
    // Window edges ±1 µs: only those inside, both ends included, in file order.
    const int64_t times[] = {from - 1, from, to, from + 300'000'000, to + 1};
    // The index goes into most fields, so a mixed-up field or record shows at once: record 1 has
    // passing id 11, transponder 501, strength 61 and 21 hits.
    for (uint32_t i = 0; i < 5; ++i) {
        file.Add({.decoderId = 9,
                  .passingId = 10 + i,
                  .transponder = 500 + i,
                  .rtcTime = times[i],
                  .strength = static_cast<uint16_t>(60 + i),
                  .hits = static_cast<uint16_t>(20 + i)});
    }
    Read(file);
    m_importer.SetTimeWindow(from, to);
    ASSERT_EQ(m_importer.AddToRun(), CPassingImport::AddResult::kAdded);
    // Records 1, 2 and 3 are inside. The two flags are not counted as added, and the two records
    // outside the window do not count as skipped, since that count is for duplicates.
    EXPECT_EQ(m_importer.GetAddedCount(), 3u);
    EXPECT_EQ(m_importer.GetSkippedCount(), 0u);

    // Started and committed, then the batch, then stopped as a stopped run ends.
    std::vector<uint16_t> order;
    const std::vector<uint16_t> ids = m_echo.SentIds();
    // Other messages may be sent in between, so only these two kinds are compared. The run has to
    // be started before passings are added to it and stopped after them.
    for (size_t i = m_mark; i < ids.size(); ++i) {
        if (ids[i] == DM_ModifyRun || ids[i] == DM_AddPassings) {
            order.push_back(ids[i]);
        }
    }
    EXPECT_EQ(order, (std::vector<uint16_t>{DM_ModifyRun, DM_AddPassings, DM_ModifyRun}));
    const std::vector<uint32_t> flags = RunFlagsSent();
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_NE(flags[0] & CBaseRun::kFlagStarted, 0u);
    // Both bits are looked at together, because the run must be stopped and also no longer
    // started.
    EXPECT_EQ(flags[1] & (CBaseRun::kFlagStarted | CBaseRun::kFlagStopped), CBaseRun::kFlagStopped);

    const std::vector<CBasePassing> sent = SentPassings();
    // Three passings in the window and one flag at each end.
    ASSERT_EQ(sent.size(), 5u);
    // The green flag opens at the window's start, the extra flag closes at its end.
    EXPECT_EQ(sent[0].GetBits(), CPassingImport::kFlagPassingBits);
    EXPECT_EQ(sent[0].GetPassingType(), CBasePassing::kTypeOther);
    EXPECT_EQ(sent[0].GetCalculatedBits(), CPassingImport::kGreenFlag);
    EXPECT_EQ(sent[0].GetTimeOfDay(), from);
    EXPECT_EQ(sent[4].GetBits(), CPassingImport::kFlagPassingBits);
    EXPECT_EQ(sent[4].GetCalculatedBits(), CPassingImport::kExtraFlag);
    EXPECT_EQ(sent[4].GetTimeOfDay(), to);
    // The batch keeps the file's order and is not sorted by time: record 2 at the window's end
    // goes before record 3, which is five minutes earlier.
    const uint32_t expected[] = {1, 2, 3};  // file records 1 (from), 2 (to), 3 (inside)
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CBasePassing& p = sent[1 + i];
        const uint32_t record = expected[i];
        EXPECT_EQ(p.GetTimeOfDay(), times[record]);
        EXPECT_EQ(p.GetRtcTime(), times[record]);
        EXPECT_EQ(p.GetUtcTime(), times[record]);
        EXPECT_EQ(p.GetTransponderCode(), 500 + record);
        EXPECT_EQ(p.GetDecoderPassingId(), 10 + record);
        EXPECT_EQ(p.GetDecoderId(), 9u);
        EXPECT_EQ(p.GetStrength(), 60 + record);
        EXPECT_EQ(p.GetHits(), 20 + record);
        // The records name no timeline and a passing just read has 0 there, so this value is set
        // while the batch is made.
        EXPECT_EQ(p.GetTimelineId(), CPassingImport::kStartFinishTimeline);
        EXPECT_EQ(p.GetBits(), 0);
        EXPECT_EQ(p.GetCompetitorId(), CBasePassing::kNoCompetitor);
    }
    // The server's answer leaves the run stopped (0x4), not running.
    m_echo.Answer();
    // The run is looked up again after the answer, so the flags checked are those the console
    // holds once the server has replied.
    const CRun* run = m_echo.Comm().FindRun(kTarget);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->HasFlag(CBaseRun::kFlagStopped));
    EXPECT_FALSE(run->HasFlag(CBaseRun::kFlagStarted));
}

TEST_F(PassingImportRunTest, AnEmptyWindowStillBringsBothFlags) {
    DeliverRunPassings({});
    DecoderPassingFile file;
    file.Add({.rtcTime = kAfternoon});
    Read(file);
    // The window opens one microsecond after the only passing, so the batch has nothing but its
    // flags, and the run is still started and stopped around them.
    m_importer.SetTimeWindow(kAfternoon + 1, kAfternoon + 2);
    ASSERT_EQ(m_importer.AddToRun(), CPassingImport::AddResult::kAdded);
    const std::vector<CBasePassing> sent = SentPassings();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].GetCalculatedBits(), CPassingImport::kGreenFlag);
    EXPECT_EQ(sent[1].GetCalculatedBits(), CPassingImport::kExtraFlag);
    EXPECT_EQ(RunFlagsSent().size(), 2u);
}

TEST_F(PassingImportRunTest, ARunningRunIsRefusedWithNothingSent) {
    DeliverRunPassings({});
    DecoderPassingFile file;
    file.Add({.rtcTime = kAfternoon});
    Read(file);
    // Start and end are the same instant and both belong to the window, so the passing would go
    // in. The refusal can then only come from the running run.
    m_importer.SetTimeWindow(kAfternoon, kAfternoon);
    struct Case {
        const char* name;
        uint32_t runId;
    };
    // This run running, or another one.
    for (const Case& c : {Case{"this run", kTarget}, Case{"another run", kRun}}) {
        SCOPED_TRACE(c.name);
        SetFlags(c.runId, CBaseRun::kFlagStarted);
        // SetFlags has just sent messages of its own; marking after it makes the comparison below
        // count only what AddToRun sends.
        Mark();
        EXPECT_EQ(m_importer.AddToRun(), CPassingImport::AddResult::kRunRunning);
        EXPECT_EQ(m_echo.Sent().size(), m_mark);
        // Stops the run again, so that in the second case the other run is the only one running.
        SetFlags(c.runId, CBaseRun::kFlagStopped);
    }
}

TEST_F(PassingImportRunTest, PassingsAlreadyInTheRunOrInTheBatchAreSkippedAndCounted) {
    DecoderPassingFile file;
    file.Add({.decoderId = 9, .passingId = 1, .rtcTime = kAfternoon});
    file.Add({.decoderId = 9, .passingId = 2, .rtcTime = kAfternoon + 1000});
    // The same record twice in the files.
    file.Add({.decoderId = 9, .passingId = 2, .rtcTime = kAfternoon + 1000});
    // Same passing id and time from another decoder, and a later passing of the same id.
    file.Add({.decoderId = 8, .passingId = 2, .rtcTime = kAfternoon + 1000});
    file.Add({.decoderId = 9, .passingId = 2, .rtcTime = kAfternoon + 2000});
    Read(file);
    m_importer.SetTimeWindow(kAfternoon, kAfternoon + 5000);
    // Before the run's passings have come, duplicates cannot be told: nothing is sent.
    EXPECT_EQ(m_importer.AddToRun(), CPassingImport::AddResult::kRunPassingsPending);
    EXPECT_TRUE(SentPassings().empty());
    // The run holds passing 1 from an earlier import.
    CBasePassing held(41);
    held.SetDecoderId(9);
    held.SetDecoderPassingId(1);
    held.SetTime(kAfternoon);
    held.SetTimelineId(CPassingImport::kStartFinishTimeline);
    DeliverRunPassings({held});
    ASSERT_EQ(m_importer.AddToRun(), CPassingImport::AddResult::kAdded);
    // Of five records the first is already in the run and the third repeats the second. That
    // leaves three to add and two skipped.
    EXPECT_EQ(m_importer.GetAddedCount(), 3u);
    EXPECT_EQ(m_importer.GetSkippedCount(), 2u);
    std::vector<std::pair<uint32_t, uint32_t>> added;
    for (const CBasePassing& p : SentPassings()) {
        // The green and the extra flag carry calculated bits and the imported passings have none,
        // which sorts the flags out.
        if (p.GetCalculatedBits() == 0) {
            added.emplace_back(p.GetDecoderId(), p.GetDecoderPassingId());
        }
    }
    // Decoder 9 with passing id 2 appears twice because the second has a later time. A duplicate
    // must match in decoder, passing id and time together.
    EXPECT_EQ(added, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 2}, {8, 2}, {9, 2}}));

    // The same file again, once the server has sent the run's passings anew: nothing doubles.
    std::vector<CBasePassing> inRun = {held};
    for (const CBasePassing& p : SentPassings()) {
        if (p.GetCalculatedBits() == 0) {
            inRun.push_back(p);
            // The size is taken after the passing was put in, so the ids are 102, 103 and 104.
            // Each passing gets its own, as the server would give it.
            inRun.back().SetId(static_cast<uint32_t>(100 + inRun.size()));
        }
    }
    m_echo.Answer();
    SetFlags(kTarget, CBaseRun::kFlagStopped);
    // The console must take the run's passings anew before the second import. With the earlier
    // list, which held just one, the three added since would not be recognised.
    m_echo.Comm().RequestRunPassings(kTarget);
    DeliverRunPassings(inRun);
    // From here only the second import is counted, so the passings of the first do not show up
    // below.
    Mark();
    ASSERT_EQ(m_importer.AddToRun(), CPassingImport::AddResult::kAdded);
    EXPECT_EQ(m_importer.GetAddedCount(), 0u);
    // All five records are now duplicates: four match passings in the run and the fifth repeats
    // one of them. The run is still started and stopped, and the flags go in again.
    EXPECT_EQ(m_importer.GetSkippedCount(), 5u);
    EXPECT_EQ(SentPassings().size(), 2u) << "the two flags only";
}

TEST(PassingImportSummerTimeTest, AWindowAcrossTheChangeHoldsTheWallClockTimes) {
    ScopedTimeZone zone("Europe/Amsterdam");
    // 2026-03-29: at 01:00 UTC the clocks go from 02:00 to 03:00.
    constexpr int64_t kChangeUtc = 1774746000LL * 1000000;
    DecoderPassingFile file;
    // The importer has to store these as local times. Taken as UTC they would be 00:59:59,
    // 01:00:00 and 02:30:00, and against a window from 1:30 to 3:30 each of the three would give
    // the opposite answer.
    file.Add({.passingId = 1, .utcTime = kChangeUtc - 1000000});           // 01:59:59 local
    file.Add({.passingId = 2, .utcTime = kChangeUtc});                     // 03:00:00 local
    file.Add({.passingId = 3, .utcTime = kChangeUtc + 5400LL * 1000000});  // 04:30:00 local
    CPassingImport importer;
    importer.ParseStream(file.GetBytes().data(), file.GetBytes().size(), 0);
    ASSERT_EQ(importer.GetPassings().size(), 3u);
    using Pages = PassingImportPages;
    // From 1:30 to 3:30 on the clock, though only one hour really passes, because the hour from
    // 2:00 to 3:00 does not exist on this day.
    const Pages::Range range{{2026, 3, 29}, {1, 30}, {2026, 3, 29}, {3, 30}};
    const auto [from, to] = Pages::Window(range);
    importer.SetTimeWindow(from, to);
    const auto& read = importer.GetPassings();
    EXPECT_TRUE(importer.IsInTimeWindow(read[0]));
    EXPECT_TRUE(importer.IsInTimeWindow(read[1]));
    EXPECT_FALSE(importer.IsInTimeWindow(read[2]));
    // The list shows the wall clock, with no further shift.
    const char* expected[][2] = {{"29/03/2026", "1:59:59.000"},
                                 {"29/03/2026", "3:00:00.000"},
                                 {"29/03/2026", "4:30:00.000"}};
    for (size_t i = 0; i < 3; ++i) {
        // The cells are written from the stored time as it stands. A second conversion to local
        // time would move the passing at 3:00 to 5:00, since summer time here is two hours ahead
        // of UTC.
        EXPECT_EQ(Pages::CellText(read[i], Pages::kDate, 3), expected[i][0]);
        EXPECT_EQ(Pages::CellText(read[i], Pages::kTimeOfDay, 3), expected[i][1]);
    }
}

// Holds the worker inside its first record until the stop is asked for.
class HeldImport : public CPassingImport {
public:
    // Set by the worker and read by the test's thread, hence atomic.
    std::atomic<bool> reading{false};

protected:
    // The base class takes in the records first, so at least that work is done when the flag is
    // set. The loop then ends only on a stop request, so whoever starts this importer must also
    // stop it, or the worker never returns.
    void OnRecords(uint32_t context) override {
        CPassingImport::OnRecords(context);
        reading.store(true);
        // Without this wait a fast machine could finish the whole file before Stop is called, and
        // the test would sometimes find nothing left to stop.
        while (!IsStopRequested()) {
            std::this_thread::yield();
        }
    }
};

TEST(PassingImportWorkerTest, ClosingWhileA50MegabyteFileIsReadStopsTheWorkerMidFile) {
    TempDir folder;
    const std::string path = (folder.Path() / "big.k5").string();
    const Bytes record = DecoderPassingFile::Record({.rtcTime = kAfternoon});
    DecoderPassingFile file;
    // The division rounds down and the 1 added makes up for it, so the file has at least
    // 50,000,000 bytes. Records of 96 bytes, for example, would give 520,833 + 1.
    const size_t records = 50'000'000 / record.size() + 1;
    for (size_t i = 0; i < records; ++i) {
        file.Append(record);
    }
    ASSERT_TRUE(file.Write(path));
    {
        // The importer has its own block, so it is gone before the temporary folder is removed.
        HeldImport importer;
        importer.SetFileList(path);
        importer.Start();
        // Must hold as soon as Start returns, even if the worker has not run yet. It cannot have
        // finished either, because it is held at its first record.
        EXPECT_TRUE(importer.IsBusy()) << "busy from the start on";
        // Waits until the worker is really inside the file; stopping earlier would test a worker
        // that had not begun to read.
        while (!importer.reading.load()) {
            std::this_thread::yield();
        }
        // When Stop returns the worker has ended, so the passings and the progress can be read
        // below without any locking.
        importer.Stop();
        EXPECT_FALSE(importer.IsBusy());
        // Fewer passings than records and a progress below 1 both show that the rest of the file
        // was left unread.
        EXPECT_LT(importer.GetPassings().size(), records);
        EXPECT_LT(importer.GetProgress(), 1.0);
        EXPECT_TRUE(importer.GetSkippedFiles().empty()) << "a stopped file is not a bad one";
    }
}

}  // namespace
