// Import column templates: their file's bytes, tolerant and bounded reading, and the list that
// lists, fetches, saves and deletes them through a scripted file server.
#include "console/exchange/ImportTemplate.h"
#include "console/exchange/ImportTemplateList.h"

#include "core/comm/FileServerMessageIds.h"
#include "core/comm/WFComm.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FileServerScript.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kFileServer = 1;
// The file expected for the columns set in the first test: the name on the first line, then one
// "key;position" line per column. FirstName, LastName, No is the order of the keys, not of the
// positions 2, 1, 0.
const std::string kClub = "Club\r\nFirstName;2\r\nLastName;1\r\nNo;0\r\n";

using Columns = std::map<std::string, int32_t>;

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(ImportTemplateTest, TheFileListsTheNameAndTheKeysInByteOrder) {
    CImportTemplate club("Club", CImportTemplateList::PathOf("Club"));
    club.SetColumn("No", 0);
    club.SetColumn("LastName", 1);
    club.SetColumn("FirstName", 2);
    club.SetColumn("Class", 4);
    // A position of -1 takes the column out again: Class is not in the bytes compared below, and
    // GetColumn() returns -1 for it as for a key that is not there.
    club.SetColumn("Class", -1);
    EXPECT_EQ(Text(club.ToBytes()), kClub);
    EXPECT_EQ(club.GetColumn("Class"), -1);
    // The path really has two backslashes between folder and file name, each written as two in the
    // literal. The scripted server's file map further down uses one.
    EXPECT_EQ(club.GetPath(), "Templates\\\\Club.template");

    CImportTemplate read;
    ASSERT_TRUE(read.Load("Templates\\\\Club.template", Text(club.ToBytes())));
    EXPECT_EQ(read.GetName(), "Club");
    EXPECT_EQ(read.GetColumns(), club.GetColumns());
    EXPECT_EQ(read.GetPath(), "Templates\\\\Club.template");
}

TEST(ImportTemplateTest, ReadingIsTolerantAndBounded) {
    struct Case {
        const char* name;
        std::string content;
        bool loaded;
        std::string templateName;
        Columns columns;
    };
    // A negative position removes the key, a number too large becomes 2147483647, the largest
    // int32_t, and text without digits counts as 0. The limits are 1000 lines, the name's
    // included, and 64 KiB. The NUL case passes its length, because a string built from the
    // literal alone would already end at the NUL: 12 characters before it, the NUL itself, 9 after
    // it and the literal's own end make 23.
    const std::vector<Case> cases = {
        {"no final line end", "Club\r\nNo;3", true, "Club", {{"No", 3}}},
        {"a number with a tail", "Club\r\nClass;1x\r\n", true, "Club", {{"Class", 1}}},
        {"no semicolon", "Club\r\nClass\r\n", true, "Club", {{"Class", 0}}},
        {"no number", "Club\r\nClass;\r\nNo;abc\r\n", true, "Club", {{"Class", 0}, {"No", 0}}},
        {"empty lines", "Club\r\n\r\nNo;1\r\n\r\n", true, "Club", {{"No", 1}}},
        {"a later line replaces", "Club\r\nNo;1\r\nNo;2\r\n", true, "Club", {{"No", 2}}},
        {"a negative position", "Club\r\nNo;1\r\nNo;-1\r\n", true, "Club", {}},
        {"a huge number", "Club\r\nNo;99999999999\r\n", true, "Club", {{"No", 2147483647}}},
        {"a name alone", "Club", true, "Club", {}},
        {"empty", "", true, "", {}},
        {"up to the first NUL",
         std::string("Club\r\nNo;1\r\n\0Class;2\r\n", 23),
         true,
         "Club",
         {{"No", 1}}},
        {"1000 lines",
         "Club\r\n" +
             [] {
                 std::string lines;
                 // Runs from 1 to 999, so with the name's line the file has exactly 1000 lines,
                 // the most that is accepted.
                 for (int i = 1; i < 1000; ++i)
                     lines += "K" + std::to_string(i) + ";1\r\n";
                 return lines;
             }(),
         true,
         "Club",
         {}},
        {"over 1000 lines", std::string(1001 * 2, '\n'), false, "", {}},
        {"over 64 KiB", "Club\r\nNo;" + std::string(64 * 1024, '1'), false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand to show what Load() leaves in place: a refused file changes neither
        // name nor path.
        CImportTemplate tmpl("Old", "old path");
        tmpl.SetColumn("Old", 1);
        EXPECT_EQ(tmpl.Load("Templates\\\\x.template", c.content), c.loaded);
        if (!c.loaded) {
            EXPECT_EQ(tmpl.GetName(), "Old");
            EXPECT_EQ(tmpl.GetPath(), "old path");
            continue;
        }
        EXPECT_EQ(tmpl.GetName(), c.templateName);
        if (c.columns.empty() && std::string(c.name) == "1000 lines") {
            // The generated keys are only counted, as the table does not list them.
            EXPECT_EQ(tmpl.GetColumns().size(), 1000u);  // 999 keys and the old one
            continue;
        }
        Columns expected = c.columns;
        // Load() adds to the columns already there and does not clear them first, so the old one
        // is expected beside those of the file.
        expected.emplace("Old", 1);
        EXPECT_EQ(tmpl.GetColumns(), expected);
    }
}

class ImportTemplateListTest : public ::testing::Test {
protected:
    ImportTemplateListTest() {
        // The list refuses to send without a connected file server, so the connection is reported
        // before any test runs.
        m_comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
    }
    void Answer() { m_server.AnswerAll(m_module, m_comm); }
    // The list keeps the position between GetFirst() and GetNext(), so do not nest two walks.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (CImportTemplate* t = m_list.GetFirst(); t != nullptr; t = m_list.GetNext()) {
            names.push_back(t->GetName() + " @ " + t->GetPath());
        }
        return names;
    }

    // Members are built in this order: the comm needs the module, and the list needs both.
    // m_results stands before the list because the list's callback writes to it.
    FakeModule m_module;
    CWFComm m_comm{&m_module};
    FileServerScript m_server;
    std::vector<CImportTemplateList::StoreResult> m_results;
    CImportTemplateList m_list{m_comm, m_module, [this](const auto& r) { m_results.push_back(r); }};
};

TEST_F(ImportTemplateListTest, TheFolderIsListedAndEachTemplateFetched) {
    m_server.files["Templates\\Club.template"] = kClub;
    m_server.files["Templates\\Sprint.template"] = "Sprint\r\nNo;0\r\n";
    // 70 KiB is over the 64 KiB that a template may have, so this file is fetched and then
    // refused.
    m_server.files["Templates\\Big.template"] = std::string(70 * 1024, 'x');
    m_server.files["Points\\Club.xml"] = "<POINTS/>";
    // This file is listed by the server but answers with an error when it is fetched.
    m_server.errors["Templates\\Locked.template"] = "Unable to open file:\r\nTemplates\\Locked";
    FileListEntry folder;
    folder.name = "Old";
    folder.folder = 1;
    FileListEntry inner;
    inner.name = "Inner.template";
    inner.depth = 1;
    // Neither the folder "Old" nor the file one level down in it may be fetched; both are missing
    // from the requests below.
    m_server.moreEntries = {folder, inner};
    ASSERT_GE(m_list.RequestList(), 0);
    Answer();

    // The folder is asked for first, then each template in the order of the server's listing. The
    // two that fail do not stop the rest, and the file in Points is not touched.
    EXPECT_EQ(m_server.asked,
              (std::vector<std::string>{
                  "Templates\\", "Templates\\\\Big.template", "Templates\\\\Club.template",
                  "Templates\\\\Sprint.template", "Templates\\\\Locked.template"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Club @ Templates\\\\Club.template",
                                                 "Sprint @ Templates\\\\Sprint.template"}));
    const std::vector<std::string> log = commtest::LogTexts(m_module);
    const auto has = [&log](const std::string& text) {
        return std::any_of(log.begin(), log.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    // A file that came but could not be loaded and one that never came are logged with different
    // words.
    EXPECT_TRUE(has("Import template Templates\\\\Big.template refused"));
    EXPECT_TRUE(has("Import template Templates\\\\Locked.template not received"));
}

TEST_F(ImportTemplateListTest, SavedAndDeletedTemplatesReachTheServerAndTheirAnswersTheCaller) {
    m_server.files["Templates\\Club.template"] = kClub;
    ASSERT_GE(m_list.RequestList(), 0);
    Answer();

    EXPECT_EQ(m_list.Create(""), nullptr);
    CImportTemplate* sprint = m_list.Create("Sprint/Heat");
    ASSERT_NE(sprint, nullptr);
    // The slash becomes a blank, since the name is also used as file name.
    EXPECT_EQ(sprint->GetName(), "Sprint Heat");
    sprint->SetColumn("No", 1);
    ASSERT_GE(m_list.Save(sprint), 0);
    Answer();
    ASSERT_EQ(m_server.puts.size(), 1u);
    EXPECT_EQ(m_server.puts[0].folder, 1u);
    EXPECT_EQ(m_server.puts[0].name, "Templates\\\\Sprint Heat.template");
    // Set so that saving a template again replaces its file.
    EXPECT_EQ(m_server.puts[0].overwrite, 1);
    EXPECT_EQ(m_server.files["Templates\\Sprint Heat.template"], "Sprint Heat\r\nNo;1\r\n");
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_EQ(m_results[0].kind, CImportTemplateList::StoreResult::kSaved);
    EXPECT_TRUE(m_results[0].success);

    // A save the server cannot make reaches the caller with the server's text.
    m_server.failWrites = true;
    // The template is still in the list after its first save, so it can be saved again. Save()
    // returning 0 or more only means that the request was sent; success or failure arrives through
    // the callback.
    ASSERT_GE(m_list.Save(sprint), 0);
    Answer();
    ASSERT_EQ(m_results.size(), 2u);
    EXPECT_FALSE(m_results[1].success);
    EXPECT_EQ(m_results[1].path, "Templates\\\\Sprint Heat.template");
    EXPECT_EQ(m_results[1].text, "Unable to open file:\r\nTemplates\\\\Sprint Heat.template");

    CImportTemplate* club = m_list.GetFirst();
    ASSERT_EQ(club->GetName(), "Club");
    ASSERT_GE(m_list.Delete(club), 0);
    // Checked before Answer(): a delete that has been sent takes the template out of the list at
    // once, so the club pointer must not be used from here on.
    EXPECT_EQ(m_list.GetCount(), 1u);
    Answer();
    EXPECT_EQ(m_server.files.count("Templates\\Club.template"), 0u);
    ASSERT_EQ(m_results.size(), 3u);
    EXPECT_EQ(m_results[2].kind, CImportTemplateList::StoreResult::kDeleted);
    EXPECT_TRUE(m_results[2].success);

    // A delete of a file another console deleted meanwhile is reported.
    m_server.files.clear();
    ASSERT_GE(m_list.Delete(m_list.GetFirst()), 0);
    Answer();
    ASSERT_EQ(m_results.size(), 4u);
    EXPECT_FALSE(m_results[3].success);
    // The template is gone from the list although the server reported a failure; it is not put
    // back.
    EXPECT_EQ(m_list.GetCount(), 0u);

    EXPECT_EQ(m_list.Save(nullptr), -1);
    // A proper template with a proper path, but not made by this list, and Save() accepts only the
    // list's own.
    CImportTemplate stranger("x", CImportTemplateList::PathOf("x"));
    EXPECT_EQ(m_list.Save(&stranger), -1);
}

TEST_F(ImportTemplateListTest, WithoutAServerNothingIsSentOrDropped) {
    m_comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, false);
    EXPECT_EQ(m_list.RequestList(), -1);
    // Creating a template needs no server; it exists in the list only, until it is saved.
    CImportTemplate* club = m_list.Create("Club");
    EXPECT_EQ(m_list.Save(club), -1);
    EXPECT_EQ(m_list.Delete(club), -1);
    // Unlike a delete that was sent, a refused one leaves the template in the list.
    EXPECT_EQ(m_list.GetCount(), 1u);
    EXPECT_TRUE(commtest::SentIds(m_module).empty());
}

}  // namespace
