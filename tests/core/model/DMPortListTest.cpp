/*
 * Drives CDMPortList with messages and checks the ports it holds, the messages it sends through
 * the fake module and the lines the recorder notes from the observer calls. The incoming ids
 * 0x0020 to 0x0023 bring the whole list, an added, a changed and a closed port; the same ids go
 * out as requests, and 0x0024 sends a port's value. Requests and commits leave the held ports as
 * they are, and the incoming messages change them.
 */
#include "core/model/DMPortList.h"

#include "core/kernel/Message.h"
#include "tests/core/model/DMCommRecorder.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeDMComm.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A port's form without its id.
Bytes PortBody(const std::string& host, int32_t valueA = 0) {
    // Host and valueA aside, these are the values of a new TCP/IP host port, so the commit test
    // can set just id, kind and host and still match this form.
    return WireBytes()
        .U8(1)
        .I32(valueA)
        .I32(1)
        .U8(1)
        .I32(9600)
        .U8(8)
        .U8(0)
        .U8(0)
        .Text(host)
        .I32(5400)
        .Text("")
        .Text("")
        .I32(0)
        .I32(0)
        .Get();
}

class DMPortListTest : public ::testing::Test {
protected:
    DMPortListTest() { comm.m_observers.push_back(&recorder); }

    void Apply(uint16_t id, const Bytes& payload) {
        auto message = std::make_unique<CMessage>(id, 9, 0, 0);
        message->PutRawVector(payload);
        message->Rewind();
        ports.HandleMessage(*message);
        // Payloads passed to Apply have to be complete; the test of short messages builds its own.
        EXPECT_FALSE(message->Failed());
    }
    void AddPort(uint32_t id, const std::string& host) {
        Apply(0x0021, WireBytes().U32(id).Append(PortBody(host)).Get());
    }

    FakeModule module;
    FakeDMComm comm;
    DMCommRecorder recorder;
    CDMPortList ports{&module, &comm};
};

// Observers are told once per list, not once per port. An empty list still tells them but leaves
// the two held ports in place.
TEST_F(DMPortListTest, TheListArrivesWholeAndIsToldOnce) {
    Apply(0x0020,
          WireBytes().I32(2).U32(2).Append(PortBody("b")).U32(1).Append(PortBody("a")).Get());
    EXPECT_EQ(recorder.lines, (Lines{"ports refreshed"}));
    EXPECT_EQ(ports.GetCount(), 2u);
    EXPECT_EQ(ports.FindPort(1)->GetHost(), "a");

    Apply(0x0020, WireBytes().I32(0).Get());
    EXPECT_EQ(ports.GetCount(), 2u);
    EXPECT_EQ(recorder.lines, (Lines{"ports refreshed", "ports refreshed"}));
}

// Port 4 stays the same object through changes and a repeated add, which is told as a change.
// Messages about port 5, which is not held, leave no line, so six messages give four lines.
TEST_F(DMPortListTest, AddedChangedAndClosedPorts) {
    AddPort(4, "10.0.0.4");
    CDMPort* port = ports.FindPort(4);
    Apply(0x0022, WireBytes().U32(4).Append(PortBody("10.0.0.40", 1)).Get());
    EXPECT_EQ(port->GetHost(), "10.0.0.40");
    EXPECT_EQ(port->GetPortValueA(), 1);
    // A port added again under its id is read into the held one.
    AddPort(4, "10.0.0.41");
    EXPECT_EQ(ports.FindPort(4), port);
    EXPECT_EQ(port->GetHost(), "10.0.0.41");
    Apply(0x0022, WireBytes().U32(5).Append(PortBody("x")).Get());
    Apply(0x0023, WireBytes().U32(5).Get());
    Apply(0x0023, WireBytes().U32(4).Get());
    EXPECT_EQ(ports.FindPort(4), nullptr);
    EXPECT_EQ(recorder.lines,
              (Lines{"port added 4", "port changed 4", "port changed 4", "port removed 4"}));
}

// Two ports share the host h, and the lower id 3 wins although 9 came first. The match is
// case-sensitive.
TEST_F(DMPortListTest, FindByHostInIdOrder) {
    AddPort(9, "h");
    AddPort(3, "h");
    AddPort(5, "g");
    EXPECT_EQ(ports.FindPortByHost("h")->GetId(), 3u);
    EXPECT_EQ(ports.FindPortByHost("H"), nullptr);
}

// The calls for port 5 send nothing, so five calls give three messages.
TEST_F(DMPortListTest, RequestsGoOnlyForHeldPorts) {
    AddPort(4, "h");
    ports.RequestPorts();
    ports.ClosePort(4);
    ports.ClosePort(5);
    ports.SetPortValue(4, -2);
    ports.SetPortValue(5, 1);
    const std::vector<CMessage*> sent = module.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]->GetId(), 0x0020);
    EXPECT_EQ(sent[0]->GetLength(), 0u);
    EXPECT_EQ(sent[0]->GetDestinationModule(), 3);
    EXPECT_EQ(sent[1]->GetId(), 0x0023);
    EXPECT_EQ(Content(*sent[1]), WireBytes().U32(4).Get());
    EXPECT_EQ(sent[2]->GetId(), 0x0024);
    EXPECT_EQ(Content(*sent[2]), WireBytes().U32(4).I32(-2).Get());
    // Closing only asks for it: the port stays held until a 0x0023 message comes in.
    EXPECT_EQ(ports.FindPort(4)->GetHost(), "h");
}

// Added ports go out before modified ones, although the modification was created first here. A
// commit uses up the pending edits, so a second one sends nothing.
TEST_F(DMPortListTest, CommitSendsAddedThenModifiedPorts) {
    AddPort(4, "h");
    CModifyPort* changed = ports.CreateModifyPort(4);
    ASSERT_NE(changed, nullptr);
    changed->SetHost("k");
    CModifyPort* added = ports.CreateNewPort();
    added->SetId(8);
    added->SetKind(CDMPort::kTcpIpHost);
    added->SetHost("n");
    EXPECT_EQ(ports.CreateModifyPort(5), nullptr);
    ports.CommitPorts();

    const std::vector<CMessage*> sent = module.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->GetId(), 0x0021);
    EXPECT_EQ(Content(*sent[0]), WireBytes().U32(8).Append(PortBody("n")).Get());
    EXPECT_EQ(sent[1]->GetId(), 0x0022);
    EXPECT_EQ(Content(*sent[1]), WireBytes().U32(4).Append(PortBody("k")).Get());
    EXPECT_EQ(ports.FindPort(4)->GetHost(), "h");

    module.ClearSent();
    ports.CommitPorts();
    EXPECT_TRUE(module.Sent().empty());
}

// One missing byte spoils port 2, yet port 1 is kept and the observers are told. A single added
// port that is cut at any length is neither held nor told.
TEST_F(DMPortListTest, AShortMessageKeepsWhatWasReadAndIsLogged) {
    const Bytes list =
        WireBytes().I32(2).U32(1).Append(PortBody("a")).U32(2).Append(PortBody("b")).Get();
    auto message = std::make_unique<CMessage>(0x0020, 9, 0, 0);
    message->PutRawVector(Bytes(list.begin(), list.end() - 1));
    message->Rewind();
    ports.HandleMessage(*message);
    EXPECT_TRUE(message->Failed());
    EXPECT_EQ(ports.GetCount(), 1u);
    EXPECT_EQ(recorder.lines, (Lines{"ports refreshed"}));
    EXPECT_EQ(module.m_sent.size(), 1u);  // the log item

    const Bytes added = WireBytes().U32(3).Append(PortBody("c")).Get();
    for (size_t length = 0; length < added.size(); ++length) {
        auto part = std::make_unique<CMessage>(0x0021, 9, 0, 0);
        part->PutRawVector(Bytes(added.begin(), added.begin() + length));
        part->Rewind();
        ports.HandleMessage(*part);
        EXPECT_TRUE(part->Failed());
    }
    EXPECT_EQ(ports.FindPort(3), nullptr);
    EXPECT_EQ(recorder.lines.size(), 1u);
}

}  // namespace
