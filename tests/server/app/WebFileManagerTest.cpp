/*
 * Runs the console's file client against the file server module on a temporary folder and checks
 * listing, reading, writing and deleting. Helpers such as Get make m_client issue a request, which
 * lands in m_clientModule; Exchange hands it to m_server and feeds the reply back to m_client,
 * which calls m_answers. Every helper returns that same m_answers object, so a result has to be
 * checked before the next request overwrites it. Results are compared both with the answer and
 * with the files on disk.
 */
#include "server/app/WebFileManager.h"

#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/comm/WFComm.h"
#include "core/kernel/Message.h"
#include "tests/fakes/FakeModule.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace FileServerMessageIds;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kServerProcess = 7;
constexpr uint64_t kServerComputer = 0xABCDEF;

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Reads the raw bytes, whitespace and line ends included. A file that cannot be opened gives an
// empty string, so comparing with a non-empty text also proves that the file exists.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the content is complete before
    // the next step reads it. An existing file is truncated, and a missing parent folder leaves no
    // file and raises no error.
    std::ofstream(path, std::ios::binary) << text;
}

// What the console's file client hands its observer.
class Answers : public CFileObserver {
public:
    void OnFileList(int32_t, const std::vector<FileListEntry>& list) override {
        entries = list;
        ++count;
    }
    void OnFile(int32_t, const std::vector<uint8_t>& bytes, int32_t found,
                const std::string& t) override {
        content = bytes;
        flag = found;
        text = t;
        ++count;
    }
    void OnFileStored(int32_t, int32_t success, const std::string& t) override {
        flag = success;
        text = t;
        ++count;
    }
    void OnFileDeleted(int32_t, int32_t success, const std::string& t) override {
        flag = success;
        text = t;
        ++count;
    }

    std::vector<FileListEntry> entries;
    std::vector<uint8_t> content;
    // Answers carry 0 or 1 here, so -1 marks that no file answer has arrived and fails a check for
    // either result.
    int32_t flag = -1;
    std::string text;
    int count = 0;
};

// The console's client and the file server module, with every request carried to the module
// and every answer back, as the kernel would.
class WebFileManagerTest : public ::testing::Test {
protected:
    WebFileManagerTest() {
        // As no container exists, the server's own address is passed to have a non-null pointer;
        // it must not be used as a CModuleContainer.
        m_server.Bind(reinterpret_cast<CModuleContainer*>(&m_server), CWebFileManager::kModuleId,
                      ServerHooks());
        // Gives the client the module, process and computer of the file server before any test
        // sends a request.
        m_client.OnServerConnection(CWebFileManager::kModuleId, kServerProcess, kServerComputer,
                                    true);
        // Every test starts with this file in place. The tests on refused names try to read,
        // replace and delete it, and the root listing has to leave its folder out.
        fs::create_directories(Root() / "Config");
        WriteText(Root() / "Config" / "Server.xml", "<secret/>");
    }

    CBaseModule::KernelHooks ServerHooks() {
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_serverSent.push_back(std::move(message));
            return 1u;
        };
        return hooks;
    }

    fs::path Root() const { return m_data.Path(); }
    // The same string, with its trailing slash, that m_server is constructed with. Error texts
    // contain the full path, so they can be compared as RootText() plus the name with forward
    // slashes.
    std::string RootText() const { return Root().string() + "/"; }

    // Carries the client's last request to the server and the answer back; false when the
    // server gave no answer.
    bool Exchange() {
        std::vector<CMessage*> sent = m_clientModule.Sent();
        if (sent.empty()) {
            return false;
        }
        // This refers to a message still held by m_clientModule, so ClearSent may run only after
        // the server has handled it.
        CMessage& request = *sent.back();
        request.Rewind();
        std::unique_ptr<CMessage> reply = m_server.HandleMessage(request);
        m_clientModule.ClearSent();
        if (!reply) {
            return false;
        }
        reply->Rewind();
        // The client decodes the reply and calls the observer before this returns, so m_answers is
        // up to date when Exchange gives back true.
        m_client.HandleMessage(*reply);
        return true;
    }

    // Expects an answer even for a folder that is refused or absent; such a request yields an
    // empty list, not silence. If the exchange fails, the returned object still holds the previous
    // result.
    Answers& List(const std::string& subPath, uint32_t folder = 1) {
        m_client.RequestFileList(folder, subPath, &m_answers);
        EXPECT_TRUE(Exchange());
        return m_answers;
    }
    Answers& Get(const std::string& name, uint32_t folder = 1) {
        m_client.RequestFile(folder, name, &m_answers);
        EXPECT_TRUE(Exchange());
        return m_answers;
    }
    Answers& Put(const std::string& name, const std::vector<uint8_t>& content, int32_t overwrite,
                 uint32_t folder = 1) {
        m_client.PutFile(folder, name, &m_answers, 0, overwrite, content);
        EXPECT_TRUE(Exchange());
        return m_answers;
    }
    Answers& Delete(const std::string& name, uint32_t folder = 1) {
        m_client.DeleteFile(folder, name, &m_answers);
        EXPECT_TRUE(Exchange());
        return m_answers;
    }

    // The order of these members matters: m_server is built from the path of m_data, and m_client
    // from the address of m_clientModule, so each has to follow what it uses.
    TempDir m_data;
    TempDir m_outside;
    CWebFileManager m_server{m_data.Path().string() + "/"};
    std::vector<std::unique_ptr<CMessage>> m_serverSent;
    FakeModule m_clientModule;
    CWFComm m_client{&m_clientModule};
    Answers m_answers;
};

// Returns a pointer into the given vector, or null when the name is absent. The next listing
// replaces m_answers.entries, and pointers found before it must not be used afterwards.
const FileListEntry* Find(const std::vector<FileListEntry>& entries, const std::string& name) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&name](const FileListEntry& e) { return e.name == name; });
    return found != entries.end() ? &*found : nullptr;
}

TEST_F(WebFileManagerTest, ListingGivesParentsDepthsAndPathsWithEachFolderFollowedByItsContent) {
    fs::create_directories(Root() / "Points" / "Club");
    WriteText(Root() / "Points" / "a.xml", "12345");
    WriteText(Root() / "Points" / "b.xml", "1");
    WriteText(Root() / "Points" / "Club" / "c.xml", "123");

    const std::vector<FileListEntry>& entries = List("Points").entries;
    // The four entries are Club, a.xml, b.xml and c.xml; the requested folder itself is not among
    // them. Later checks look entries up by name, since the order of siblings is not fixed here.
    ASSERT_EQ(entries.size(), 4u);
    for (size_t i = 0; i < entries.size(); ++i) {
        // An entry's index equals its position in the list, which is what lets a parent value be
        // used to find the parent's entry.
        EXPECT_EQ(entries[i].index, i);
        EXPECT_EQ(entries[i].extra, "");
    }
    const FileListEntry* a = Find(entries, "a.xml");
    const FileListEntry* club = Find(entries, "Club");
    const FileListEntry* c = Find(entries, "c.xml");
    ASSERT_TRUE(a && club && c && Find(entries, "b.xml"));
    // Entries directly in the requested folder have no parent entry and carry this value, with
    // depth 0. The file inside Club has Club's index as parent and depth 1.
    EXPECT_EQ(a->parent, 0xFFFFFFFFu);
    EXPECT_EQ(a->path, "Points");
    EXPECT_EQ(a->depth, 0);
    EXPECT_EQ(a->folder, 0);
    EXPECT_EQ(a->size, 5u);
    EXPECT_EQ(club->folder, 1);
    EXPECT_EQ(club->parent, 0xFFFFFFFFu);
    EXPECT_EQ(c->parent, club->index);
    EXPECT_EQ(c->index, club->index + 1);  // a folder's content follows it at once
    EXPECT_EQ(c->depth, 1);
    EXPECT_EQ(c->path, "Points\\Club");
    EXPECT_EQ(c->size, 3u);
    // The file time: 100 ns units since 1601, low 32 bits.
    struct stat info {};
    ASSERT_EQ(stat((Root() / "Points" / "a.xml").c_str(), &info), 0);
    // 11644473600 is the number of seconds from 1601 to 1970, where st_mtim starts; nanoseconds
    // are divided by 100 to get the same unit. The comparison keeps 32 bits, a value that wraps
    // about every 429.5 seconds, so it cannot be turned back into a date by itself.
    const uint64_t ticks =
        (static_cast<uint64_t>(info.st_mtim.tv_sec) + 11644473600ull) * 10'000'000ull +
        static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
    EXPECT_EQ(a->time, static_cast<uint32_t>(ticks));

    EXPECT_TRUE(List("Missing").entries.empty());
}

TEST_F(WebFileManagerTest, RootListingLeavesOutTheServersOwnFolders) {
    fs::create_directories(Root() / "Templates");
    fs::create_directories(Root() / "Log");
    fs::create_directories(Root() / "Data");
    fs::create_directories(Root() / "run");
    const std::vector<FileListEntry>& entries = List("").entries;
    // Five folders exist at this point, counting Config from the fixture, and only Templates may
    // appear.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Templates");
    EXPECT_EQ(entries[0].path, "");
}

TEST_F(WebFileManagerTest, HostileNamesAreRefusedAndTouchNothing) {
    fs::create_directories(Root() / "Points");
    WriteText(m_outside.Path() / "outside.txt", "outside");
    // Three kinds of link: a folder outside the root, a file outside it, and one that stays inside
    // the root but leads to Config. The last shows that the target of a link counts, not only
    // whether it leaves the root.
    fs::create_symlink(m_outside.Path(), Root() / "Points" / "escape");
    fs::create_symlink(m_outside.Path() / "outside.txt", Root() / "Points" / "outside-link.xml");
    fs::create_symlink(Root() / "Config", Root() / "Points" / "config-link");
    // The names climb with either separator, address the server's own folders, also in lower case,
    // give absolute paths or a drive letter, or pass through one of the links above.
    const std::vector<std::string> hostile = {
        "..\\..\\Config\\Server.xml",
        "../outside.txt",
        "Points\\..\\Config\\Server.xml",
        "Config\\Server.xml",
        "config/Server.xml",
        "Log\\today.log",
        "Data\\Objects.data",
        "run\\Zel_Tramox_PROGRAM0.lock",
        (m_outside.Path() / "outside.txt").string(),
        "\\etc\\passwd",
        "C:\\Windows\\win.ini",
        "Points\\escape\\outside.txt",
        "Points\\outside-link.xml",
        "Points\\config-link\\Server.xml",
    };
    for (const std::string& name : hostile) {
        Answers& got = Get(name);
        EXPECT_EQ(got.flag, 0) << name;
        // A refusal repeats the name exactly as it was sent. The full path on the server appears
        // only in answers about names that were accepted.
        EXPECT_EQ(got.text, "Access denied:\r\n" + name) << name;
        EXPECT_TRUE(got.content.empty()) << name;

        // Overwriting is allowed here, so the refusal cannot come from the check for an existing
        // file.
        Answers& put = Put(name, Bytes("overwritten"), 1);
        EXPECT_EQ(put.flag, 0) << name;
        EXPECT_EQ(put.text, "Access denied:\r\n" + name) << name;

        Answers& deleted = Delete(name);
        EXPECT_EQ(deleted.flag, 0) << name;
        EXPECT_EQ(deleted.text, "Access denied:\r\n" + name) << name;
    }
    EXPECT_EQ(ReadText(Root() / "Config" / "Server.xml"), "<secret/>");
    EXPECT_EQ(ReadText(m_outside.Path() / "outside.txt"), "outside");
    EXPECT_TRUE(List("..").entries.empty());
    EXPECT_TRUE(List("Config").entries.empty());
    EXPECT_TRUE(List("Points\\escape").entries.empty());
    // Links out of the folder are not listed; links inside are.
    fs::create_symlink(Root() / "Points" / "x.xml", Root() / "Points" / "inside-link.xml");
    // A link may be created before its target exists; writing x.xml now makes inside-link.xml
    // resolve before the listing is requested.
    WriteText(Root() / "Points" / "x.xml", "x");
    const std::vector<FileListEntry>& entries = List("Points").entries;
    EXPECT_EQ(Find(entries, "escape"), nullptr);
    EXPECT_EQ(Find(entries, "outside-link.xml"), nullptr);
    EXPECT_EQ(Find(entries, "config-link"), nullptr);
    EXPECT_NE(Find(entries, "inside-link.xml"), nullptr);
}

TEST_F(WebFileManagerTest, OnlyTheDataFolderIsServed) {
    WriteText(Root() / "a.xml", "a");
    for (const uint32_t folder : {0u, 2u, 3u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Get("a.xml", folder).text, "Access denied:\r\na.xml") << folder;
        EXPECT_TRUE(List("", folder).entries.empty()) << folder;
    }
    // The same name succeeds with folder 1, so the refusals above were caused by the folder number
    // alone.
    EXPECT_EQ(Get("a.xml").flag, 1);
}

TEST_F(WebFileManagerTest, GetSendsTheFileWholeAndNamesMissingOnes) {
    fs::create_directories(Root() / "Tracks");
    std::string big(10000, 'x');
    // The last of the 10000 bytes differs from the rest, so content that is cut short, padded or
    // shifted does not compare equal.
    big[9999] = 'y';
    WriteText(Root() / "Tracks" / "tracksetup_1.xml", big);
    WriteText(Root() / "Tracks" / "empty.xml", "");

    Answers& got = Get("Tracks\\tracksetup_1.xml");
    EXPECT_EQ(got.flag, 1);
    EXPECT_EQ(got.text, "Tracks\\tracksetup_1.xml");
    EXPECT_EQ(got.content, Bytes(big));

    Answers& empty = Get("Tracks/empty.xml");
    // An empty file and a missing one both give empty content; only the flag tells them apart.
    EXPECT_EQ(empty.flag, 1);
    EXPECT_TRUE(empty.content.empty());

    Answers& missing = Get("Tracks\\none.xml");
    EXPECT_EQ(missing.flag, 0);
    EXPECT_EQ(missing.text, "Cannot find file:\r\n" + RootText() + "Tracks/none.xml");
    // A folder is not a file.
    EXPECT_EQ(Get("Tracks").text, "Cannot find file:\r\n" + RootText() + "Tracks");
}

TEST_F(WebFileManagerTest, PutWritesWholeFilesAndAnswersWhatHappened) {
    fs::create_directories(Root() / "Points");
    Answers& stored = Put("Points\\scheme.xml", Bytes("a long first content"), 0);
    EXPECT_EQ(stored.flag, 1);
    EXPECT_EQ(stored.text, "Points\\scheme.xml");
    EXPECT_EQ(ReadText(Root() / "Points" / "scheme.xml"), "a long first content");

    Answers& refused = Put("Points\\scheme.xml", Bytes("other"), 0);
    EXPECT_EQ(refused.flag, 0);
    EXPECT_EQ(refused.text, "File already exists:\r\n" + RootText() + "Points/scheme.xml");
    EXPECT_EQ(ReadText(Root() / "Points" / "scheme.xml"), "a long first content");

    // The new text is shorter than the old one on purpose. Writing over the file without
    // truncating it would leave "shortg first content".
    EXPECT_EQ(Put("Points\\scheme.xml", Bytes("short"), 1).flag, 1);
    EXPECT_EQ(ReadText(Root() / "Points" / "scheme.xml"), "short");

    // Missing folders are not made.
    Answers& noFolder = Put("Nowhere\\scheme.xml", Bytes("x"), 1);
    EXPECT_EQ(noFolder.flag, 0);
    EXPECT_EQ(noFolder.text, "Unable to open file:\r\n" + RootText() + "Nowhere/scheme.xml");
    EXPECT_FALSE(fs::exists(Root() / "Nowhere"));
    // No temporary file stays behind.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Root() / "Points")) {
        (void)entry;
        ++files;
    }
    // Several puts were made, one of them refused, and scheme.xml must be the only entry left in
    // the folder.
    EXPECT_EQ(files, 1u);
}

TEST_F(WebFileManagerTest, PutIntoAFolderThatCannotBeWrittenFails) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    fs::create_directories(Root() / "Print");
    // Read and execute let the server find and enter the folder, while the absent write permission
    // stops it from creating a file there.
    fs::permissions(Root() / "Print", fs::perms::owner_read | fs::perms::owner_exec);
    Answers& stored = Put("Print\\a.xml", Bytes("x"), 1);
    // Permissions are restored before the checks, so that the temporary folder can be removed
    // whatever their outcome.
    fs::permissions(Root() / "Print", fs::perms::owner_all);
    EXPECT_EQ(stored.flag, 0);
    EXPECT_NE(stored.text.find("Print/a.xml"), std::string::npos);
}

TEST_F(WebFileManagerTest, ContentOver64MiBIsRefusedWithAnErrorAnswer) {
    fs::create_directories(Root() / "pictures");
    // 65 MiB is 68157440 bytes, above the limit of 67108864. The request must still be answered
    // with an error, and no partial file may remain.
    const std::vector<uint8_t> big(65ull * 1024 * 1024, 0x5A);
    Answers& put = Put("pictures\\big.jpg", big, 1);
    EXPECT_EQ(put.flag, 0) << put.text;
    EXPECT_EQ(put.text, "File too large:\r\n" + RootText() + "pictures/big.jpg");
    EXPECT_FALSE(fs::exists(Root() / "pictures" / "big.jpg"));

    // Exactly 64 MiB is still served. The file server refuses it only when the disk does, so a
    // refusal names the disk's free space.
    const std::vector<uint8_t> limit(64ull * 1024 * 1024, 0x11);
    Answers& stored = Put("pictures\\limit.jpg", limit, 1);
    ASSERT_EQ(stored.flag, 1) << stored.text << "\n"
                              << fs::space(Root()).available / (1024 * 1024)
                              << " MiB free on the disk after the refusal";
    EXPECT_EQ(fs::file_size(Root() / "pictures" / "limit.jpg"), limit.size());

    // Grows the stored file from 64 to 65 MiB directly on disk, because a put of that size is
    // refused. This way the limit on reading is checked separately from the one on writing.
    fs::resize_file(Root() / "pictures" / "limit.jpg", big.size());
    Answers& got = Get("pictures\\limit.jpg");
    EXPECT_EQ(got.flag, 0);
    EXPECT_EQ(got.text, "File too large:\r\n" + RootText() + "pictures/limit.jpg");
}

TEST_F(WebFileManagerTest, DeleteAnswersItsRealResult) {
    fs::create_directories(Root() / "Templates" / "Sub");
    WriteText(Root() / "Templates" / "t.xml", "t");
    Answers& deleted = Delete("Templates\\t.xml");
    EXPECT_EQ(deleted.flag, 1);
    // A successful delete answers with the full path, whereas a successful get or put answers with
    // the name as it was requested.
    EXPECT_EQ(deleted.text, RootText() + "Templates/t.xml");
    EXPECT_FALSE(fs::exists(Root() / "Templates" / "t.xml"));

    Answers& missing = Delete("Templates\\t.xml");
    EXPECT_EQ(missing.flag, 0);
    EXPECT_EQ(missing.text, "Cannot find file:\r\n" + RootText() + "Templates/t.xml");

    // The folder exists, so the answer is that it cannot be deleted, not that it cannot be found;
    // a get on a folder, in contrast, reports it as not found.
    Answers& folder = Delete("Templates\\Sub");
    EXPECT_EQ(folder.flag, 0);
    EXPECT_EQ(folder.text, "Unable to delete file:\r\n" + RootText() + "Templates/Sub");
    EXPECT_TRUE(fs::exists(Root() / "Templates" / "Sub"));
}

TEST_F(WebFileManagerTest, ShortRequestsGetNoAnswerAndOtherIdsAreReported) {
    // These requests are built by hand and given straight to the server, because the client's own
    // methods write complete ones. Each must end in a null reply, since Exchange and its helpers
    // rely on null meaning no answer.
    for (const uint16_t id : {FS_ListFiles, FS_GetFile, FS_PutFile, FS_DeleteFile}) {
        CMessage request(id, CWebFileManager::kModuleId, kServerProcess, kServerComputer);
        request.PutUInt32(1).PutUInt32(1);  // the name is missing
        EXPECT_EQ(m_server.HandleMessage(request), nullptr) << id;
    }
    // A put whose content claims more bytes than it carries.
    CMessage put(FS_PutFile, CWebFileManager::kModuleId, kServerProcess, kServerComputer);
    FilePutHeader header;
    header.folder = 1;
    header.name = "a.xml";
    header.WriteTo(put);
    // The header is complete and names a valid target, but none of the 100 announced bytes follow.
    // The server must notice this before it creates a.xml, even as an empty file.
    put.PutUInt32(100).PutUInt32(0);
    EXPECT_EQ(m_server.HandleMessage(put), nullptr);
    EXPECT_FALSE(fs::exists(Root() / "a.xml"));

    DebugCapture debug;
    CMessage other(0x0011, CWebFileManager::kModuleId, kServerProcess, kServerComputer);
    EXPECT_EQ(m_server.HandleMessage(other), nullptr);
    EXPECT_TRUE(debug.AnyStartsWith("Message 0x00000011 not implemented"));
}

TEST_F(WebFileManagerTest, RegistrationNamesTheModule) {
    const ModuleDefinition definition = GetFileServerModuleInfo();
    EXPECT_EQ(definition.moduleId, 1);
    EXPECT_EQ(definition.name, "File Server");
    EXPECT_FALSE(definition.withoutThread);
    // The factory is checked for presence but not called, so this test says nothing about which
    // data folder a registered module would serve.
    ASSERT_TRUE(definition.factory);
}

}  // namespace
