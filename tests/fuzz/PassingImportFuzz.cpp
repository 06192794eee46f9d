// A decoder passing file as the passing importer reads it, and the batch it sends a run: the
// passings read whole and in pieces of any size are the same, none has a reserved transponder,
// and the batch holds the green flag, the window's passings without duplicates, then the extra
// flag; the same bytes imported again into the run add nothing.
#include "console/exchange/PassingImport.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/RunPassingsForm.h"
#include "tests/fakes/DecoderPassingFile.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/RunPassingsMessage.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The run the import is attached to and the id every sent message must carry.
constexpr uint32_t kTarget = RMCommFixture::kOtherRun;
// Microseconds, like the passing times it is compared with: the seeds' 10'000'000 is ten seconds
// later.
constexpr int64_t kBase = 1781272800LL * 1000000;

using Key = std::tuple<uint32_t, uint32_t, int64_t>;
// Two passings with the same decoder, passing id and time count as one here, even if their
// transponders differ.
Key KeyOf(const CBasePassing& p) {
    return {p.GetDecoderId(), p.GetDecoderPassingId(), p.GetTimeOfDay()};
}

// The last piece is cut to what is left, so 40 bytes in pieces of 17 arrive as 17, 17 and 6. Empty
// input makes no call at all. The piece must not be zero, or the loop would never advance.
void Feed(CPassingImport& importer, const std::string& bytes, size_t piece) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += piece) {
        importer.ParseStream(data + at, std::min(piece, bytes.size() - at), 0);
    }
}

std::vector<Key> Keys(const CPassingImport& importer) {
    std::vector<Key> keys;
    for (const CModifyPassing& p : importer.GetPassings()) {
        keys.push_back(KeyOf(p));
    }
    return keys;
}

// Joins the passings of all add messages in message order, so the callers can look for the flags
// at the two ends even if the batch was split.
std::vector<CBasePassing> Sent(ResultManagerEcho& echo) {
    std::vector<CBasePassing> sent;
    for (CMessage* message : echo.MessagesTo(RMCommFixture::kResultManager, DM_AddPassings)) {
        const RunPassingsMessage read = RunPassingsMessage::Read(*message);
        FUZZ_CHECK(read.complete && read.runId == kTarget);
        sent.insert(sent.end(), read.passings.begin(), read.passings.end());
    }
    return sent;
}

std::string AsText(const DecoderPassingFile::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The length of 9 is given because the choices contain zero bytes, which would otherwise end the
// string. The first byte, 16, makes pieces of 17 bytes.
std::vector<std::string> MakeFuzzSeeds() {
    // Choices: piece size, window start and length in seconds; then the file.
    const std::string choices("\x10\x00\x00\x00\x00\x58\x02\x00\x00", 9);
    DecoderPassingFile file;
    file.Add({.passingId = 1, .rtcTime = kBase + 10'000'000});
    file.Add({.passingId = 2, .transponder = 9995, .rtcTime = kBase});
    // Same id and time as the first record, which gives the import a duplicate.
    file.Add({.passingId = 1, .rtcTime = kBase + 10'000'000});
    file.Add({.passingId = 3, .transponder = 0, .codeText = "KTR-12345", .utcTime = kBase});
    DecoderPassingFile flat;
    flat.Append(DecoderPassingFile::RawRecord(
        1, {{3, DecoderPassingFile::U16(5)}, {129, DecoderPassingFile::U32(1)}}));
    return {choices, choices + AsText(file.GetBytes()), choices + AsText(flat.GetBytes())};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // Ranges from 1 to 256, so Feed always advances.
    const size_t piece = 1 + input.Byte();
    // The remainder keeps start and length below 100000 seconds each, so the sums cannot overflow
    // and the window's end is never before its start.
    const int64_t from = kBase + int64_t{input.UInt32() % 100000} * 1000000;
    const int64_t to = from + int64_t{input.UInt32() % 100000} * 1000000;
    const std::string bytes = input.Rest();

    CPassingImport whole;
    // One more than the size gives a single call, and stays above zero for empty input.
    Feed(whole, bytes, bytes.size() + 1);
    CPassingImport pieces;
    Feed(pieces, bytes, piece);
    FUZZ_CHECK(Keys(whole) == Keys(pieces));
    FUZZ_CHECK(whole.GetDroppedRecords() == pieces.GetDroppedRecords());
    for (const CModifyPassing& p : whole.GetPassings()) {
        FUZZ_CHECK(p.GetTransponderCode() < CPassingImport::kFirstReservedTransponder ||
                   p.GetTransponderCode() > CPassingImport::kLastReservedTransponder);
    }

    ResultManagerEcho echo;
    echo.Load();
    echo.Comm().ModifyRun(RMCommFixture::kRun)->SetFlags(CBaseRun::kFlagStopped);
    echo.Comm().CommitChanges(0, 0);
    echo.Answer();
    whole.Attach(&echo.Comm(), echo.Comm().FindRun(kTarget), 0);
    // The target run starts out empty, so the first import can meet duplicates only within the
    // file itself.
    echo.Deliver(DM_GetPassings, [](CVxBuffer& b) {
        CRunPassingsForm::Write(b, kTarget, std::vector<CBasePassing>{});
    });
    whole.SetTimeWindow(from, to);
    FUZZ_CHECK(whole.AddToRun() == CPassingImport::AddResult::kAdded);
    const std::vector<CBasePassing> sent = Sent(echo);
    // The two extra are the flags. With nothing in the window two passings are still sent, which
    // keeps front, back and the range between them valid below.
    FUZZ_CHECK(sent.size() == whole.GetAddedCount() + 2);
    FUZZ_CHECK(sent.front().GetCalculatedBits() == CPassingImport::kGreenFlag);
    FUZZ_CHECK(sent.back().GetCalculatedBits() == CPassingImport::kExtraFlag);
    size_t inWindow = 0;
    for (const CModifyPassing& p : whole.GetPassings()) {
        inWindow += whole.IsInTimeWindow(p) ? 1 : 0;
    }
    // Passings outside the window count as neither added nor skipped. Three inside it, two of them
    // with one key, give two added and one skipped.
    FUZZ_CHECK(whole.GetAddedCount() + whole.GetSkippedCount() == inWindow);
    std::set<Key> keys;
    std::vector<CBasePassing> added(sent.begin() + 1, sent.end() - 1);
    for (const CBasePassing& p : added) {
        // Both ends of the window belong to it.
        FUZZ_CHECK(from <= p.GetTimeOfDay() && p.GetTimeOfDay() <= to);
        FUZZ_CHECK(p.GetTimelineId() == CPassingImport::kStartFinishTimeline);
        FUZZ_CHECK(keys.insert(KeyOf(p)).second);
    }

    // The run now holds the batch: the same bytes again add nothing.
    echo.Answer();
    echo.Comm().ModifyRun(kTarget)->SetFlags(CBaseRun::kFlagStopped);
    echo.Comm().CommitChanges(0, 0);
    echo.Answer();
    echo.Comm().RequestRunPassings(kTarget);
    uint32_t nextId = 1;
    // Numbered from 1 before the batch is delivered as the run's stored passings, without the two
    // flags.
    for (CBasePassing& p : added) {
        p.SetId(nextId++);
    }
    echo.Deliver(DM_GetPassings,
                 [&added](CVxBuffer& b) { CRunPassingsForm::Write(b, kTarget, added); });
    // The result is the same when nothing is new; only the count, which starts afresh with each
    // call, shows it.
    FUZZ_CHECK(whole.AddToRun() == CPassingImport::AddResult::kAdded);
    FUZZ_CHECK(whole.GetAddedCount() == 0);
    return 0;
}
