/*
 * Feeds wire messages to the decoder list and checks the decoders it holds, the notices it gives
 * and the messages it sends. Payloads are built byte by byte and passed to HandleMessage. Notices
 * reach the recorder through the fake client, and outgoing requests end up in the fake module.
 * Decoders are known by id, and messages about an unknown id are ignored unless they add one.
 */
#include "core/model/DMDecoderList.h"

#include "core/kernel/Message.h"
#include "core/model/DMStatus.h"
#include "tests/core/model/DMCommRecorder.h"
#include "tests/fakes/DecoderRecords.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeDMComm.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class DMDecoderListTest : public ::testing::Test {
protected:
    DMDecoderListTest() {
        comm.m_observers.push_back(&recorder);
        comm.m_decoders = &decoders;
    }

    // The message is rewound because the list must read from the start of the payload just
    // written. The final check shows that the reader did not run past its end.
    void Apply(uint16_t id, const Bytes& payload) {
        auto message = std::make_unique<CMessage>(id, 9, 0, 0);
        message->PutRawVector(payload);
        message->Rewind();
        decoders.HandleMessage(*message);
        EXPECT_FALSE(message->Failed());
    }
    void AddDecoder(uint32_t id, const DecoderRecordValues& values = {}) {
        Apply(0x0041, WireBytes().U32(id).Append(DecoderRecord(values)).Get());
    }
    void AddStatus(uint32_t decoderId) {
        CVxBuffer buffer =
            Received(WireBytes().U32(decoderId).I16(0).Append(Bytes(8, 0)).U32(0).U32(0).Get());
        CDMStatus status;
        status.Read(buffer);
        decoders.AddStatus(status);
    }

    FakeModule module;
    FakeDMComm comm;
    DMCommRecorder recorder;
    // The list is declared last because it takes the addresses of the module and the client, and
    // so it is also destroyed before them.
    CDMDecoderList decoders{&module, &comm};
};

TEST_F(DMDecoderListTest, TheListArrivesWithClockValuesAndNoNotices) {
    // The payload is a count, then for each decoder its id, its record and its clock values. The
    // order of arrival is kept, so id 9 stays ahead of 2.
    Apply(0x0040, WireBytes()
                      .I32(2)
                      .U32(9)
                      .Append(DecoderRecord())
                      .Append(TimeBlock())
                      .U32(2)
                      .Append(DecoderRecord({.name = "Two"}))
                      .Append(TimeBlock())
                      .Get());
    EXPECT_TRUE(recorder.lines.empty());
    ASSERT_EQ(decoders.GetDecoderOrder().GetCount(), 2u);
    EXPECT_EQ(decoders.GetDecoderOrder().GetAt(0)->GetId(), 9u);
    EXPECT_EQ(decoders.FindDecoder(2)->GetName(), "Two");
    EXPECT_EQ(decoders.FindDecoder(2)->GetTimeValue(5), 6);
}

TEST_F(DMDecoderListTest, AnAddedDecoderThatExistsIsReadInPlace) {
    AddDecoder(7);
    CDMDecoder* decoder = decoders.FindDecoder(7);
    AddStatus(7);
    // No decoder 8 is held, so this status goes nowhere and the history of 7 counts just one
    // entry.
    AddStatus(8);
    AddDecoder(7, {.name = "Renamed"});
    // The object is reused, so pointers held elsewhere stay valid and the status history survives,
    // though the notice says added again.
    EXPECT_EQ(decoders.FindDecoder(7), decoder);
    EXPECT_EQ(decoder->GetName(), "Renamed");
    EXPECT_EQ(decoder->GetStatusHistory().GetCount(), 1u);
    EXPECT_EQ(decoders.GetDecoderOrder().GetCount(), 1u);
    EXPECT_EQ(recorder.lines, (Lines{"decoder added 7", "decoder added 7"}));

    // A record with state 0 empties the status history.
    AddDecoder(7, {.state = 0});
    EXPECT_EQ(decoder->GetStatusHistory().GetCount(), 0u);
}

TEST_F(DMDecoderListTest, ChangesTellTheTimelineAssignments) {
    AddDecoder(7);
    recorder.lines.clear();
    struct Case {
        DecoderRecordValues values;
        Lines lines;
    };
    // The cases build on each other, each compared with what the one before left. A new link id
    // announces both timelines even though their ids stay 257 (0x0101) and 2561. With the link
    // unchanged, only the timeline whose id differs is announced.
    const Case cases[] = {
        {{.name = "Same"}, {"decoder changed 7"}},
        {{.linkId = 13},
         {"decoder changed 7", "timeline 257 -> 257", "second timeline 2561 -> 2561"}},
        {{.linkId = 13, .timelineId = 0x0102}, {"decoder changed 7", "timeline 257 -> 258"}},
        {{.linkId = 13, .timelineId = 0x0102, .secondTimelineId = 0xFFFFFFFF},
         {"decoder changed 7", "second timeline 2561 -> 4294967295"}},
    };
    for (const Case& c : cases) {
        recorder.lines.clear();
        Apply(0x0042, WireBytes().U32(7).Append(DecoderRecord(c.values)).Get());
        EXPECT_EQ(recorder.lines, c.lines);
    }
    recorder.lines.clear();
    Apply(0x0042, WireBytes().U32(8).Append(DecoderRecord()).Get());
    EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(DMDecoderListTest, ClockValuesOfAHeldDecoder) {
    AddDecoder(7);
    recorder.lines.clear();
    Apply(0x0047, WireBytes().U32(7).Append(TimeBlock()).Get());
    // Decoder 8 is not held, so only the message for 7 leads to a notice.
    Apply(0x0047, WireBytes().U32(8).Append(TimeBlock()).Get());
    EXPECT_EQ(recorder.lines, (Lines{"decoder state 7"}));
    EXPECT_EQ(decoders.FindDecoder(7)->GetTimeValue(0), 1);
}

TEST_F(DMDecoderListTest, RequestsAndCommits) {
    AddDecoder(7);
    decoders.RequestDecoders();
    decoders.SendDecoderRequest(0x0048, 7);
    // The request for the unknown decoder 8 sends nothing, which is why three messages and not
    // four are expected below.
    decoders.SendDecoderRequest(0x0048, 8);
    CModifyDecoder* changed = decoders.CreateModifyDecoder(7);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(decoders.CreateModifyDecoder(8), nullptr);
    decoders.CommitDecoders();

    const std::vector<CMessage*> sent = module.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]->GetId(), 0x0040);
    EXPECT_EQ(sent[0]->GetLength(), 0u);
    EXPECT_EQ(sent[1]->GetId(), 0x0048);
    EXPECT_EQ(Content(*sent[1]), WireBytes().U32(7).Get());
    EXPECT_EQ(sent[2]->GetId(), 0x0042);
    EXPECT_EQ(Content(*sent[2]), SettingsOfRecord(7));

    module.ClearSent();
    // The first commit used up the pending change, so a second one has nothing to send.
    decoders.CommitDecoders();
    EXPECT_TRUE(module.Sent().empty());
}

TEST_F(DMDecoderListTest, ShortMessagesChangeNothingAndAreLogged) {
    AddDecoder(7);
    recorder.lines.clear();
    const Bytes change = WireBytes().U32(7).Append(DecoderRecord({.name = "X"})).Get();
    const Bytes added = WireBytes().U32(9).Append(DecoderRecord()).Get();
    for (const auto& [id, payload] :
         {std::pair{uint16_t{0x0042}, change}, std::pair{uint16_t{0x0041}, added}}) {
        // Every proper prefix of the payload is tried, from empty to one byte short. A record must
        // be read completely before anything is applied, or a cut message would leave a
        // half-changed decoder or a false entry.
        for (size_t length = 0; length < payload.size(); ++length) {
            auto message = std::make_unique<CMessage>(id, 9, 0, 0);
            message->PutRawVector(Bytes(payload.begin(), payload.begin() + length));
            message->Rewind();
            decoders.HandleMessage(*message);
            EXPECT_TRUE(message->Failed());
        }
    }
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_EQ(decoders.FindDecoder(7)->GetName(), "Decoder X");
    EXPECT_EQ(decoders.FindDecoder(9), nullptr);
    // The log output shows in m_sent, while Sent() stays empty because no request went out.
    EXPECT_FALSE(module.m_sent.empty());
    EXPECT_TRUE(module.Sent().empty());
}

}  // namespace
