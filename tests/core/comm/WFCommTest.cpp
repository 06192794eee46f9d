/*
 * Checks a file client against a fake module: which messages its requests send and which observer
 * each reply reaches. A test first announces a server with OnServerConnection, since requests fail
 * without one, then makes requests and feeds hand-built replies through HandleMessage. The request
 * number ties the two ends together, being the first field of the sent message and of its reply.
 * Asker turns each callback into a line of text, so one comparison covers the order, the numbers
 * and the contents of the answers.
 */
#include "core/comm/WFComm.h"

#include "core/comm/FileServerMessageIds.h"
#include "tests/core/comm/CommTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace FileServerMessageIds;
using namespace commtest;

namespace {

constexpr uint16_t kModule1 = 1;

class Asker : public CFileObserver {
public:
    void OnFileList(int32_t request, const std::vector<FileListEntry>& entries) override {
        lines.push_back("list " + std::to_string(request) + " " + std::to_string(entries.size()));
        // An empty list leaves lastName as it was.
        if (!entries.empty()) {
            lastName = entries.back().name;
        }
    }
    void OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                const std::string& text) override {
        lines.push_back("file " + std::to_string(request) + " " + std::to_string(found) + " " +
                        std::to_string(content.size()) + " " + text);
    }
    void OnFileStored(int32_t request, int32_t success, const std::string& text) override {
        lines.push_back("stored " + std::to_string(request) + " " + std::to_string(success) +
                        " " + text);
    }
    void OnFileDeleted(int32_t request, int32_t success, const std::string& text) override {
        lines.push_back("deleted " + std::to_string(request) + " " + std::to_string(success) +
                        " " + text);
    }
    std::vector<std::string> lines;
    std::string lastName;
};

// Builds one list entry field by field in wire order. The fields after the name are fixed, as the
// tests look only at the name and at how many entries arrive.
Bytes Entry(uint32_t index, const std::string& name) {
    return WireBytes().U32(index).U32(0xFFFFFFFF).Text(name).Text("Points").Text("").I32(0)
        .I32(0).U32(12).U32(34).Get();
}

class WFCommTest : public ::testing::Test {
protected:
    // Calls the handler directly, so the observer has been called by the time this returns and a
    // test can check its lines at once.
    void Deliver(uint16_t id, const Bytes& payload) {
        auto message = FromServer(id, kModule1, payload);
        comm.HandleMessage(*message);
    }
    FakeModule module;
    // Takes the address of module, which is therefore declared first. Members are destroyed in
    // reverse order: asker goes while comm still exists, and comm while module does.
    CWFComm comm{&module};
    Asker asker;
};

TEST_F(WFCommTest, WithoutAServerEveryRequestFails) {
    EXPECT_EQ(comm.RequestFileList(1, "Points", &asker), -1);
    EXPECT_EQ(comm.RequestFile(1, "a.xml", &asker), -1);
    EXPECT_EQ(comm.PutFile(1, "a.xml", &asker, 0, 1, {1}), -1);
    EXPECT_EQ(comm.DeleteFile(1, "a.xml", &asker), -1);
    // A refused request leaves nothing behind: no message sent and no entry waiting for a reply.
    EXPECT_TRUE(module.Sent().empty());
    EXPECT_EQ(comm.GetPendingCount(), 0u);
}

TEST_F(WFCommTest, RequestsAreNumberedAndAnsweredOnce) {
    comm.OnServerConnection(kModule1, 6, kRemoteComputer, true);
    // A second server arriving while the first is connected does not take its place.
    comm.OnServerConnection(kModule1, 7, kOtherRemoteComputer, true);
    EXPECT_EQ(comm.GetServerProcess(), 6u);
    Asker second;
    // One counter from 0 serves all kinds of request: the two lists get 0 and 1, the stored file
    // 2.
    EXPECT_EQ(comm.RequestFileList(1, "Points", &asker), 0);
    EXPECT_EQ(comm.RequestFileList(1, "Templates", &second), 1);
    EXPECT_EQ(comm.PutFile(1, "Tracks\\t.xml", &asker, 0, 1, {9, 8}), 2);
    EXPECT_EQ(Content(*module.Sent()[0]), WireBytes().U32(0).U32(1).Text("Points").Get());
    EXPECT_EQ(Content(*module.Sent()[2]),
              WireBytes().U32(2).U32(1).Text("Tracks\\t.xml").I32(0).I32(1).U32(2).U8(9).U8(8)
                  .Get());

    // The replies come out of order, request 1 before request 0, so they can only be matched by
    // number.
    Deliver(FS_ListFiles, WireBytes().U32(1).I32(1).Append(Entry(0, "t.xml")).Get());
    Deliver(FS_ListFiles, WireBytes().U32(0).I32(0).Get());
    // Request 0 was already answered, so this repeat is dropped; otherwise asker would hold "list
    // 0 0" twice.
    Deliver(FS_ListFiles, WireBytes().U32(0).I32(0).Get());
    Deliver(FS_PutFile, WireBytes().U32(2).I32(1).Text("Tracks\\t.xml").Get());
    EXPECT_EQ(asker.lines, (std::vector<std::string>{"list 0 0", "stored 2 1 Tracks\\t.xml"}));
    EXPECT_EQ(second.lines, (std::vector<std::string>{"list 1 1"}));
    EXPECT_EQ(second.lastName, "t.xml");
    EXPECT_EQ(comm.GetPendingCount(), 0u);
}

TEST_F(WFCommTest, AMissingFileReachesItsAskerWithTheError) {
    comm.OnServerConnection(kModule1, 6, kRemoteComputer, true);
    comm.RequestFile(1, "gone.xml", &asker);
    comm.RequestFile(1, "here.xml", &asker);
    comm.DeleteFile(1, "old.xml", &asker);
    // With found 0 the text is the error and no content follows, so the observer gets an empty
    // content of size 0.
    Deliver(FS_GetFile, WireBytes().U32(0).I32(0).Text("Cannot find file:\r\n").Get());
    Deliver(FS_GetFile, WireBytes().U32(1).I32(1).Text("here.xml").U32(3).U8(1).U8(2).U8(3).Get());
    Deliver(FS_DeleteFile, WireBytes().U32(2).I32(0).Text("denied").Get());
    EXPECT_EQ(asker.lines, (std::vector<std::string>{"file 0 0 0 Cannot find file:\r\n",
                                                     "file 1 1 3 here.xml", "deleted 2 0 denied"}));
}

TEST_F(WFCommTest, AnAskerThatIsGoneGetsNoReply) {
    comm.OnServerConnection(kModule1, 6, kRemoteComputer, true);
    {
        Asker shortLived;
        comm.RequestFile(1, "a.xml", &shortLived);
        EXPECT_EQ(comm.GetPendingCount(), 1u);
    }
    // The observer's destructor withdrew its waiting request, so the reply below finds nobody to
    // call.
    EXPECT_EQ(comm.GetPendingCount(), 0u);
    Deliver(FS_GetFile, WireBytes().U32(0).I32(0).Text("x").Get());
}

TEST_F(WFCommTest, AClientThatIsGoneIsForgottenByItsAskers) {
    auto shortLived = std::make_unique<CWFComm>(&module);
    shortLived->OnServerConnection(kModule1, 6, kRemoteComputer, true);
    shortLived->RequestFile(1, "a.xml", &asker);
    // Here the client goes first and asker lives on until the fixture is torn down, the reverse of
    // the test above.
    shortLived.reset();
    // The asker's destructor must not reach the dead client.
}

TEST_F(WFCommTest, ALostServerIsReplacedByTheNextOne) {
    comm.OnServerConnection(kModule1, 6, kRemoteComputer, true);
    // The loss clears the server process, which lets the next connection be taken up; compare the
    // ignored second server in the numbering test.
    comm.OnServerConnection(kModule1, 6, kRemoteComputer, false);
    EXPECT_EQ(comm.GetServerProcess(), CWFComm::kNoProcess);
    comm.OnServerConnection(kModule1, 7, kOtherRemoteComputer, true);
    EXPECT_EQ(comm.GetServerProcess(), 7u);
}

TEST_F(WFCommTest, AShortReplyIsRefusedAndKeepsItsRequest) {
    comm.OnServerConnection(kModule1, 6, kRemoteComputer, true);
    const Bytes whole = WireBytes().U32(0).I32(2).Append(Entry(0, "a")).Append(Entry(1, "b")).Get();
    comm.RequestFileList(1, "", &asker);
    // Cuts the reply at every length from 0 to one byte short. Each cut must log exactly one item,
    // hence the count equal to whole.size(), and must leave request 0 waiting for the whole reply.
    for (size_t size = 0; size < whole.size(); ++size) {
        auto message = FromServer(FS_ListFiles, kModule1, Bytes(whole.begin(), whole.begin() + size));
        comm.HandleMessage(*message);
    }
    EXPECT_EQ(LogItemCount(module), whole.size());
    EXPECT_TRUE(asker.lines.empty());
    Deliver(FS_ListFiles, whole);
    EXPECT_EQ(asker.lines, (std::vector<std::string>{"list 0 2"}));
}

}  // namespace
