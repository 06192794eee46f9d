// The points scheme list against a scripted file server: the Points folder is listed and its
// schemes read; saves and deletes change the list only when the server says they were done, and
// its refusals reach the operator.
#include "console/championship/PointsSchemeList.h"

#include "console/championship/PointsCallback.h"
#include "console/championship/PointsScheme.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/comm/WFComm.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FileServerScript.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace FileServerMessageIds;
using Championship::CPointsCallback;
using Championship::CPointsScheme;
using Championship::CPointsSchemeList;

// The tests follow the list through its talk with the server: a listing, one read for each file it
// accepts, then stores and deletes. A request's return value says only that it was sent. The
// outcome comes when Answer() lets the script reply, so the tests check the state on both sides of
// that call. Results are read from the server's files and puts, the messages sent, the boxes shown
// and the owner's two counters.
constexpr uint16_t kFileServer = 1;

// Kept as one constant because a test compares the file with it byte for byte after a failed
// write.
const char* const kClub =
    "<POINTS name=\"Club\" assigntype=\"0\">\r\n<POS pos=\"1\" points=\"25\"/>\r\n"
    "<POS pos=\"2\" points=\"18\"/>\r\n</POINTS>\r\n";

// Counts the notifications, so a test can tell one from none or from a repeat.
class Owner : public CPointsCallback {
public:
    void OnPointsSchemesLoaded() override { ++loaded; }
    void OnPointsSchemesChanged() override { ++changed; }
    int loaded = 0;
    int changed = 0;
};

// A depth of 0 is an entry directly in the listed folder and 1 one level below it. The last
// argument is 1 for a folder and 0 for a file.
FileListEntry Entry(const std::string& name, int32_t depth, int32_t folder) {
    FileListEntry entry;
    entry.name = name;
    entry.depth = depth;
    entry.folder = folder;
    return entry;
}

class PointsSchemeListTest : public ::testing::Test {
protected:
    PointsSchemeListTest() {
        m_comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
    }

    void Answer() { m_server.AnswerAll(m_module, m_comm); }
    // Meant for one call per test, since it expects the loaded count to be exactly 1. A failed
    // ASSERT here leaves only this helper, and the test goes on.
    void Load() {
        ASSERT_TRUE(m_list.RequestFileList());
        Answer();
        ASSERT_EQ(m_owner.loaded, 1);
    }
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        // GetNext takes no argument, so the list itself holds the position of the walk. Two walks
        // over one list must not be nested.
        for (CPointsScheme* scheme = m_list.GetFirst(); scheme != nullptr;
             scheme = m_list.GetNext()) {
            paths.push_back(scheme->GetPath());
        }
        return paths;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const auto& shown : m_services.messageBox.shown) {
            captions.push_back(shown.caption);
        }
        return captions;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    FakeModule m_module;
    CWFComm m_comm{&m_module};
    FileServerScript m_server;
    Owner m_owner;
    // Declared last because it is built from the connection, the module and the owner. It is
    // therefore also destroyed before them.
    CPointsSchemeList m_list{m_comm, m_module, &m_owner};
};

TEST_F(PointsSchemeListTest, AMixedFolderLoadsEverySchemeFileOfItsOwn) {
    m_server.files["Points\\Club.xml"] = kClub;
    // The extension need not end the name: this file is read too, because ".xml" stands inside it.
    m_server.files["Points\\notes.xml.bak"] = "<POINTS name=\"Old\"/>";
    m_server.files["Points\\Sprint.txt"] = "<POINTS name=\"Sprint\" assigntype=\"1\"/>";
    // Its text would make a scheme, but a name with neither ".xml" nor ".txt" is not even asked
    // for.
    m_server.files["Points\\readme.md"] = "<POINTS name=\"Readme\"/>";
    m_server.files["Points\\Broken.xml"] = "<POINTS name=\"Broken\"><POS pos=\"1\"";
    m_server.files["Points\\Plain.txt"] = "twenty-five points for a win";
    // Files of older consoles: with a declaration, and with a byte-order mark.
    m_server.files["Points\\Declared.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<POINTS name=\"Declared\"/>\r\n";
    // The three bytes before the tag are the UTF-8 byte-order mark, which the reader has to skip.
    // The "<" is no hex digit, so it ends the last escape.
    m_server.files["Points\\Marked.xml"] = "\xEF\xBB\xBF<POINTS name=\"Marked\"/>";
    // Entries that are listed without being in the files map: a folder whose name looks like a
    // scheme file, and a file that lies in a subfolder.
    m_server.moreEntries = {Entry("Archive.xml", 0, 1), Entry("Inner.xml", 1, 0)};
    Load();

    const std::vector<CMessage*> sent = m_module.Sent();
    ASSERT_FALSE(sent.empty());
    // The sent message is rewound so that the request is read from its start.
    sent[0]->Rewind();
    FileRequest listing;
    ASSERT_TRUE(listing.ReadFrom(*sent[0]));
    EXPECT_EQ(sent[0]->GetId(), FS_ListFiles);
    EXPECT_EQ(listing.folder, 1u);
    EXPECT_EQ(listing.name, "Points");

    // The broken and plain files are refused with a log line; the folder and the file of the
    // subfolder are not asked for.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"Points\\Club.xml", "Points\\Declared.xml",
                                                 "Points\\Marked.xml", "Points\\Sprint.txt",
                                                 "Points\\notes.xml.bak"}));
    // One listing and seven reads: eight files are in the map, and readme.md is left out. Two of
    // the seven are refused, which leaves the five paths above.
    EXPECT_EQ(m_module.Sent().size(), 1u + 7u);
    const std::vector<std::string> log = commtest::LogTexts(m_module);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find("refused") != std::string::npos;
                            }),
              2);
    CPointsScheme* club = m_list.FindByName("Club");
    ASSERT_NE(club, nullptr);
    EXPECT_TRUE(club->IsOnServer());
    // Second place in the club table is worth 18.
    EXPECT_EQ(club->GetPoints(2, 0, 10, true), 18.0);
    // Lookup by name minds letter case, unlike the check for a free name in CreateScheme.
    EXPECT_EQ(m_list.FindByName("club"), nullptr);
    // This is Sprint.txt. Its assign type of 1 makes it the ascending scheme, whatever name the
    // file gives.
    EXPECT_NE(m_list.FindByName("Built-in: Ascending scheme"), nullptr);
    EXPECT_NE(m_list.FindByName("Old"), nullptr);
    EXPECT_NE(m_list.FindByName("Declared"), nullptr);
    EXPECT_NE(m_list.FindByName("Marked"), nullptr);
}

TEST_F(PointsSchemeListTest, AFolderWithoutSchemesIsLoadedAtOnce) {
    // With only a folder listed there is nothing to read, so the loaded notice has to come from
    // the listing's reply alone. Otherwise Load would fail.
    m_server.moreEntries = {Entry("Archive", 0, 1)};
    Load();
    EXPECT_EQ(m_list.GetFirst(), nullptr);
    EXPECT_EQ(m_list.GetCount(), 0u);
}

TEST_F(PointsSchemeListTest, WithoutAServerNothingIsAskedOrSent) {
    // The same connection as in the fixture, now reported as gone.
    m_comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, false);
    EXPECT_FALSE(m_list.RequestFileList());
    // Creating a scheme is local and works without a server. Only the save needs one.
    CPointsScheme* scheme = m_list.CreateScheme("Club");
    ASSERT_NE(scheme, nullptr);
    EXPECT_FALSE(m_list.SaveScheme(scheme));
    EXPECT_FALSE(scheme->IsOnServer());
    EXPECT_TRUE(m_module.Sent().empty());
    EXPECT_EQ(m_owner.loaded, 0);
}

TEST_F(PointsSchemeListTest, CreatedSchemesHaveValidNamesOfTheirOwn) {
    m_server.files["Points\\Club.xml"] = kClub;
    Load();
    EXPECT_EQ(m_list.CreateScheme("club"), nullptr);
    EXPECT_EQ(m_list.CreateScheme("CLUB"), nullptr);
    EXPECT_EQ(m_list.CreateScheme(""), nullptr);
    // A name may have up to 500 characters: 501 is refused and 500 on the next line is taken.
    EXPECT_EQ(m_list.CreateScheme(std::string(501, 'a')), nullptr);
    EXPECT_NE(m_list.CreateScheme(std::string(500, 'a')), nullptr);
    // The slash cannot stand in a file name, so it becomes a space before both name and path are
    // set.
    CPointsScheme* slash = m_list.CreateScheme("A/B");
    ASSERT_NE(slash, nullptr);
    EXPECT_EQ(slash->GetName(), "A B");
    EXPECT_EQ(slash->GetPath(), "Points\\A B.xml");
    EXPECT_FALSE(slash->IsOnServer());
    // The clash is found against the cleaned name "A B", again without regard to letter case.
    EXPECT_EQ(m_list.CreateScheme("a b"), nullptr);
    // Nothing was sent for them.
    EXPECT_EQ(m_module.Sent().size(), 2u);
}

TEST_F(PointsSchemeListTest, ASavedSchemeIsOnTheServerOnceTheServerSaysSo) {
    Load();
    CPointsScheme* scheme = m_list.CreateScheme("Club");
    // GetTable gives the scheme's own table by reference, so this assignment edits the scheme
    // directly.
    scheme->GetTable() = {25.0, 18.0};
    ASSERT_TRUE(m_list.SaveScheme(scheme));
    // Between sending and the reply the change is pending, and the scheme does not yet count as
    // stored.
    EXPECT_TRUE(m_list.HasPendingChanges());
    EXPECT_FALSE(scheme->IsOnServer());
    Answer();
    EXPECT_TRUE(scheme->IsOnServer());
    EXPECT_FALSE(m_list.HasPendingChanges());
    EXPECT_EQ(m_owner.changed, 1);
    // This has to stop the test on failure, since the lines below index the first put.
    ASSERT_EQ(m_server.puts.size(), 1u);
    EXPECT_EQ(m_server.puts[0].folder, 1u);
    EXPECT_EQ(m_server.puts[0].name, "Points\\Club.xml");
    EXPECT_EQ(m_server.puts[0].unused, 0);
    // A new scheme never replaces a file unasked; a scheme of the server's does.
    EXPECT_EQ(m_server.puts[0].overwrite, 0);
    const std::vector<uint8_t> bytes = scheme->WriteXml();
    EXPECT_EQ(m_server.files["Points\\Club.xml"], std::string(bytes.begin(), bytes.end()));
    // The third entry becomes position 3 in the file, which the search below looks for.
    scheme->GetTable().push_back(15.0);
    ASSERT_TRUE(m_list.SaveScheme(scheme));
    Answer();
    EXPECT_EQ(m_server.puts[1].overwrite, 1);
    EXPECT_NE(m_server.files["Points\\Club.xml"].find("pos=\"3\" points=\"15\""),
              std::string::npos);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(PointsSchemeListTest, AFileOfTheSameNameIsReplacedOnlyWhenTheOperatorSaysSo) {
    // A file the list did not take (its text is no scheme) stands where the new one would go.
    m_server.files["Points\\Club.xml"] = "not a scheme";
    Load();
    CPointsScheme* scheme = m_list.CreateScheme("Club");
    ASSERT_NE(scheme, nullptr);
    // The first store is sent without overwrite and the server refuses it because the file exists.
    // That refusal raises the question answered here.
    m_services.messageBox.answers = {IDNO};
    ASSERT_TRUE(m_list.SaveScheme(scheme));
    Answer();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Replace Points Scheme"});
    EXPECT_NE(m_services.messageBox.shown[0].text.find("File already exists:"), std::string::npos);
    EXPECT_EQ(m_server.files["Points\\Club.xml"], "not a scheme");
    // The list is as it was: the scheme is still the console's own.
    EXPECT_FALSE(scheme->IsOnServer());
    // The one path is that of the new scheme: the file's own text was refused at loading, so it
    // gave none.
    EXPECT_EQ(Paths(), std::vector<std::string>{"Points\\Club.xml"});
    EXPECT_EQ(m_owner.changed, 0);

    m_services.messageBox.answers = {IDYES};
    ASSERT_TRUE(m_list.SaveScheme(scheme));
    Answer();
    // One put came from the save that was declined. The second save made two: one without
    // overwrite, which was refused, and one with it after the Yes.
    ASSERT_EQ(m_server.puts.size(), 3u);
    EXPECT_EQ(m_server.puts[2].overwrite, 1);
    EXPECT_TRUE(scheme->IsOnServer());
    EXPECT_NE(m_server.files["Points\\Club.xml"].find("<POINTS name=\"Club\""), std::string::npos);
}

TEST_F(PointsSchemeListTest, AFailedWriteIsShownAndChangesNothing) {
    m_server.files["Points\\Club.xml"] = kClub;
    Load();
    // Set only after loading, so that just the store fails.
    m_server.failWrites = true;
    CPointsScheme* club = m_list.FindByName("Club");
    // True here means the request went out. The failure arrives with the answer.
    ASSERT_TRUE(m_list.SaveScheme(club));
    Answer();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Unable to open file:\r\nPoints\\Club.xml");
    EXPECT_EQ(Captions(), std::vector<std::string>{"Points Scheme Not Saved"});
    EXPECT_EQ(m_owner.changed, 0);
    EXPECT_EQ(m_server.files["Points\\Club.xml"], kClub);
}

TEST_F(PointsSchemeListTest, ADeletedSchemeLeavesTheListWhenTheServerDeletedItsFile) {
    m_server.files["Points\\Club.xml"] = kClub;
    m_server.files["Points\\Sprint.xml"] = "<POINTS name=\"Sprint\"/>";
    Load();
    ASSERT_TRUE(m_list.DeleteScheme(m_list.FindByName("Club")));
    // The scheme stays in the list until the server confirms, so both are still counted.
    EXPECT_EQ(m_list.GetCount(), 2u);
    Answer();
    EXPECT_EQ(Paths(), std::vector<std::string>{"Points\\Sprint.xml"});
    EXPECT_EQ(m_server.files.count("Points\\Club.xml"), 0u);
    EXPECT_EQ(m_owner.changed, 1);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(PointsSchemeListTest, ADeleteOfAMissingFileIsReportedAndKeepsTheScheme) {
    m_server.files["Points\\Club.xml"] = kClub;
    Load();
    // Another console deleted the file meanwhile.
    m_server.files.clear();
    CPointsScheme* club = m_list.FindByName("Club");
    ASSERT_TRUE(m_list.DeleteScheme(club));
    Answer();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Cannot find file:\r\nPoints\\Club.xml");
    EXPECT_EQ(Captions(), std::vector<std::string>{"Points Scheme Not Deleted"});
    // The very same object is still listed, so pointers held by callers stay good after a failed
    // delete.
    EXPECT_EQ(m_list.FindByName("Club"), club);
    EXPECT_EQ(m_owner.changed, 0);
}

TEST_F(PointsSchemeListTest, ASchemeNeverSavedIsDeletedAtOnceAndOneBeingSavedIsNot) {
    Load();
    CPointsScheme* draft = m_list.CreateScheme("Draft");
    ASSERT_TRUE(m_list.DeleteScheme(draft));
    EXPECT_EQ(m_list.GetCount(), 0u);
    // Only the listing was sent: a scheme the server has never held needs no delete request.
    EXPECT_EQ(m_module.Sent().size(), 1u);

    CPointsScheme* saving = m_list.CreateScheme("Saving");
    ASSERT_TRUE(m_list.SaveScheme(saving));
    // While a store is under way a delete is refused, so the reply still finds its scheme.
    EXPECT_FALSE(m_list.DeleteScheme(saving));
    Answer();
    EXPECT_EQ(m_list.FindByName("Saving"), saving);
    EXPECT_TRUE(saving->IsOnServer());
    EXPECT_FALSE(m_list.DeleteScheme(nullptr));
}

}  // namespace
