// Print templates on the server: the names they go under, header and footer files fetched into
// their parts, fetches and stores that fail, names that differ in case, and the question before
// changes are discarded.
#include "console/printing/TemplatePaths.h"

#include "console/app/PrintJob.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/ResultScreen.h"
#include "tests/console/printing/WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A template with shared test objects of the values, written by the version-22 writer.
std::string Template(const std::string& header, const std::string& footer,
                     const std::vector<int32_t>& values) {
    CPrintDatablock block;
    block.PutUInt32(22).PutString(header).PutString(footer);
    block.PutInt32(210).PutInt32(297).PutInt32(0).PutUInt16(9);
    block.PutUInt32(0xFFFFFFFF).PutUInt32(0xFFFFFFFF).PutUInt32(0xFFFFFFFF).PutInt32(0);
    block.PutInt32(static_cast<int32_t>(values.size()));
    for (const int32_t value : values) {
        Placed(value, CDrawObject::kBodyPart)->Serialize(block, 22, true);
    }
    block.PutInt32(0);
    // The length is passed explicitly because the block contains zero bytes, at which a string
    // built from the pointer alone would end.
    return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
}

// The shared objects as "value@part", oldest first.
std::vector<std::string> Parts(const CWorkspace& workspace) {
    std::vector<std::string> parts;
    for (auto it = workspace.GetObjects().rbegin(); it != workspace.GetObjects().rend(); ++it) {
        const auto& object = static_cast<const TestObject&>(**it);
        parts.push_back(std::to_string(object.value) + "@" +
                        std::to_string(object.GetTemplatePart()));
    }
    return parts;
}

class TemplateFilesTest : public WorkspaceFixture {};

}  // namespace

// SaveAs replaces separators and the colon by blanks, one for one: "Club: final/A" gets two blanks
// after "Club", one from the colon and one that was there. An empty name gives an empty path
// instead of a file called ".pmt".
TEST(TemplatePathsTest, NamesLieInThePapersFolderAndHeadersBelowPrint) {
    EXPECT_EQ(TemplatePaths::PaperFolder(1), "Letter");
    EXPECT_EQ(TemplatePaths::PaperFolder(5), "Letter");
    EXPECT_EQ(TemplatePaths::PaperFolder(9), "A4");
    EXPECT_EQ(TemplatePaths::PaperFolder(8), "A4");
    EXPECT_EQ(TemplatePaths::SaveAs(1, "Club: final/A"), "Print\\Letter\\Club  final A.pmt");
    EXPECT_EQ(TemplatePaths::SaveAs(9, "..\\..\\x"), "Print\\A4\\.. .. x.pmt")
        << "no separator survives, so the name stays in its folder";
    EXPECT_EQ(TemplatePaths::SaveAs(9, ""), "");

    // Each name goes through Stored and then Request. Stored turns the old "Documents" folder into
    // "Print", and Request cuts at the last folder called exactly "Print", so
    // "D:\Print\Print\x.pmt" becomes "\Print\x.pmt". No request results when such a folder is
    // missing, when no file name follows it, or when the path climbs with "..".
    const struct {
        const char* stored;
        std::optional<std::string> request;
    } names[] = {
        {"C:\\Data\\Documents\\Letter\\Head.pmt", "\\Print\\Letter\\Head.pmt"},
        {"Print\\A4\\Head.pmt", "Print\\A4\\Head.pmt"},
        {"\\Print\\A4\\Foot.pmt", "\\Print\\A4\\Foot.pmt"},
        {"D:\\Print\\Print\\x.pmt", "\\Print\\x.pmt"},
        {"..\\x.pmt", std::nullopt},
        {"/etc/x", std::nullopt},
        {"C:\\x.pmt", std::nullopt},
        {"\\\\server\\share\\x.pmt", std::nullopt},
        {"Print\\..\\Config\\x.pmt", std::nullopt},
        {"Print\\", std::nullopt},
        {"C:\\Print.pmt", std::nullopt},
        {"Print Extra\\x.pmt", std::nullopt},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.stored);
        EXPECT_EQ(TemplatePaths::Request(TemplatePaths::Stored(n.stored)), n.request);
    }
}

// Loading the template only sends off the requests for its header and footer; their objects come
// in with Answer. Until then the workspace counts as loading and holds just the body object.
TEST_F(TemplateFilesTest, HeaderAndFooterFilesArriveIntoTheirParts) {
    server.files["Print\\Letter\\Head.pmt"] = Template("", "", {7});
    server.files["Print\\Letter\\Foot.pmt"] = Template("", "", {8, 9});
    ASSERT_TRUE(LoadBytes(
        Template("C:\\Data\\Documents\\Letter\\Head.pmt", "Print\\Letter\\Foot.pmt", {3})));
    EXPECT_EQ(workspace->GetHeaderName(), "C:\\Data\\Print\\Letter\\Head.pmt");
    EXPECT_EQ(workspace->GetFooterName(), "Print\\Letter\\Foot.pmt");
    EXPECT_TRUE(workspace->IsLoading());
    EXPECT_EQ(Parts(*workspace), (std::vector<std::string>{"3@2"}));

    // Forgets the redraws caused by the template itself, so that the two expected below belong to
    // the footer and the header.
    designer.redraws.clear();
    // The font is changed while the two files are still on their way, which shows that it is
    // applied to objects on arrival and not just to those present at the time of the call.
    workspace->SetOwnFont(true, "Liberation Serif", 0);
    Answer();
    EXPECT_EQ(server.asked,
              (std::vector<std::string>{"Print\\A4\\Results.pmt", "Print\\Letter\\Foot.pmt",
                                        "\\Print\\Letter\\Head.pmt"}))
        << "the footer first; the header from the separator before its last \"Print\"";
    EXPECT_FALSE(workspace->IsLoading());
    EXPECT_TRUE(workspace->GetMissingFiles().empty());
    EXPECT_EQ(Parts(*workspace), (std::vector<std::string>{"3@2", "8@1", "9@1", "7@0"}));
    EXPECT_EQ(designer.redraws, (std::vector<bool>{false, false}));
    EXPECT_EQ(static_cast<const TestObject&>(*workspace->GetObjects().front()).face,
              "Liberation Serif")
        << "what arrives takes the workspace's own font";
    EXPECT_TRUE(services.messageBox.shown.empty());
}

// Each failure is shown in a message of its own and listed as missing, and still counts as an
// answer, so the workspace does not stay in the loading state. The body object is kept throughout.
TEST_F(TemplateFilesTest, AHeaderOrFooterThatCannotBeHadIsReportedAndEndsTheWait) {
    server.errors["Print\\A4\\Foot.pmt"] = "Unable to open file:\r\nPrint\\A4\\Foot.pmt";
    ASSERT_TRUE(LoadBytes(Template("Print\\A4\\Head.pmt", "Print\\A4\\Foot.pmt", {3})));
    EXPECT_TRUE(workspace->IsLoading());
    Answer();
    EXPECT_FALSE(workspace->IsLoading());
    EXPECT_EQ(workspace->GetMissingFiles(),
              (std::vector<std::string>{"Print\\A4\\Foot.pmt", "Print\\A4\\Head.pmt"}));
    ASSERT_EQ(services.messageBox.shown.size(), 2u);
    EXPECT_EQ(services.messageBox.shown[0].text, "Unable to open file:\r\nPrint\\A4\\Foot.pmt");
    EXPECT_EQ(services.messageBox.shown[1].text, "Cannot find file:\r\nPrint\\A4\\Head.pmt")
        << "the server's answer to the name asked for, after no other case was found";
    EXPECT_TRUE(Logged("Print\\A4\\Head.pmt not received"));
    EXPECT_EQ(Parts(*workspace), (std::vector<std::string>{"3@2"}));

    // A header file that arrives but cannot be read is missing too.
    server.files["Print\\A4\\Head.pmt"] = "\x16";
    server.errors.clear();
    ASSERT_TRUE(LoadBytes(Template("Print\\A4\\Head.pmt", "", {3})));
    Answer();
    EXPECT_EQ(workspace->GetMissingFiles(), (std::vector<std::string>{"Print\\A4\\Head.pmt"}));

    // Without the file server nothing can be asked for, and nothing is waited for.
    Disconnect();
    // With the connection gone the template cannot be fetched either, so its bytes are put
    // straight into a document. Load still succeeds: a missing header is recorded but does not
    // make the template fail.
    const std::string bytes = Template("Print\\A4\\Head.pmt", "", {3});
    CPrintDocument kept;
    kept.GetDatablock().Load(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(workspace->Load(kept, true));
    EXPECT_FALSE(workspace->IsLoading());
    EXPECT_EQ(workspace->GetMissingFiles(), (std::vector<std::string>{"Print\\A4\\Head.pmt"}));
}

// A header or footer name that gives no request is dropped at load and logged, and the template
// itself loads without it. The count of requests is taken before loading, so the one extra request
// is the template's own.
TEST_F(TemplateFilesTest, HeaderAndFooterNamesOutsidePrintAreIgnored) {
    for (const std::string name :
         {"..\\x.pmt", "/etc/x", "C:\\Windows\\x.pmt", "Print\\..\\Config\\x.pmt"}) {
        SCOPED_TRACE(name);
        const size_t asked = server.asked.size();
        ASSERT_TRUE(LoadBytes(Template(name, name, {3})));
        EXPECT_EQ(server.asked.size(), asked + 1) << "only the template itself";
        EXPECT_EQ(workspace->GetHeaderName(), "");
        EXPECT_EQ(workspace->GetFooterName(), "");
        EXPECT_FALSE(workspace->IsLoading());
        EXPECT_TRUE(Logged("\"" + name + "\" does not lie below Print"));
    }
}

// Save returns true once the store is under way, and the server's refusal shows up only with
// Answer. The modified flag is therefore cleared by a successful answer, not by the call.
TEST_F(TemplateFilesTest, AStoreTheServerRefusesIsShownAndTheTemplateStaysChanged) {
    workspace->New();
    workspace->AddObject(Placed(3, CDrawObject::kBodyPart));
    designer.modified = true;
    server.failWrites = true;
    ASSERT_TRUE(workspace->Save("Print\\A4\\Results.pmt"));
    Answer();
    ASSERT_EQ(services.messageBox.shown.size(), 1u);
    EXPECT_EQ(services.messageBox.shown[0].text, "Unable to open file:\r\nPrint\\A4\\Results.pmt");
    EXPECT_TRUE(designer.modified);

    server.failWrites = false;
    // An empty name stands for the current one, which the refused store has already set.
    ASSERT_TRUE(workspace->Save(""));
    Answer();
    EXPECT_FALSE(designer.modified);
    EXPECT_FALSE(Stored("Print\\A4\\Results.pmt").empty());

    // A header part that cannot be stored keeps the template changed too.
    workspace->SetHeaderName("/etc/x");
    designer.modified = true;
    EXPECT_FALSE(workspace->Save(""));
    Answer();
    EXPECT_TRUE(designer.modified);
}

// When the exact name is not found, the folder is listed and a single file that matches apart from
// case is requested instead. That gives the three requests checked below: the name as typed, the
// folder, and the server's spelling, which the document then goes by.
TEST_F(TemplateFilesTest, NamesAreMatchedWithoutRegardToCase) {
    server.files["Print\\A4\\StartingGrid.pmt"] = Template("", "", {4});
    server.files["Print\\A4\\Other.pmt"] = Template("", "", {5});
    CPrintDocument document;
    document.Init(&comm, nullptr, &receiver);
    ASSERT_TRUE(document.Load("Print\\A4\\StartingGrid.PMT"));
    Answer();
    EXPECT_EQ(receiver.arrived, (std::vector<std::string>{"Print\\A4\\StartingGrid.pmt"}));
    EXPECT_EQ(std::vector<std::string>(server.asked.end() - 3, server.asked.end()),
              (std::vector<std::string>{"Print\\A4\\StartingGrid.PMT", "Print\\A4\\",
                                        "Print\\A4\\StartingGrid.pmt"}));
    ASSERT_TRUE(workspace->Load(document, true));
    EXPECT_EQ(workspace->GetFileName(), "Print\\A4\\StartingGrid.pmt")
        << "saved again, it replaces the file it came from";

    // Two files that differ only in case leave none to take.
    server.files["Print\\A4\\startinggrid.PMT"] = Template("", "", {6});
    CPrintDocument twice;
    twice.Init(&comm, nullptr, &receiver);
    ASSERT_TRUE(twice.Load("Print\\A4\\STARTINGGRID.pmt"));
    Answer();
    EXPECT_EQ(receiver.arrived.size(), 1u);
    EXPECT_EQ(receiver.failed,
              (std::vector<std::string>{"Cannot find file:\r\nPrint\\A4\\STARTINGGRID.pmt"}));
}

// The modified flag is set by hand in place of an edit. The message box counts add up over the
// whole test, so each step expects the earlier questions to be included.
TEST_F(TemplateFilesTest, ChangesAreOfferedForSavingBeforeTheyAreDiscarded) {
    const std::string question = "The template has been changed. Do you want to save the changes?";
    workspace->New();
    workspace->AddObject(Placed(3, CDrawObject::kBodyPart));
    workspace->Save("Print\\A4\\Old.pmt");
    Answer();
    // The first save has already stored a file, so later stores are counted from here.
    const size_t puts = server.puts.size();

    // Load: Yes stores the old template under its name first.
    designer.modified = true;
    services.messageBox.answers = {IDYES};
    ASSERT_TRUE(LoadBytes(Template("", "", {4})));
    Answer();
    ASSERT_EQ(services.messageBox.shown.size(), 1u);
    EXPECT_EQ(services.messageBox.shown[0].text, question);
    EXPECT_EQ(services.messageBox.shown[0].style,
              static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(server.puts.size(), puts + 1);
    EXPECT_EQ(server.puts.back().name, "Print\\A4\\Old.pmt");
    // The template names neither header nor footer, and its object ends up in part 0 although it
    // was written with the body part.
    EXPECT_EQ(Parts(*workspace), (std::vector<std::string>{"4@0"}));

    // New: No discards them.
    designer.modified = true;
    services.messageBox.answers = {IDNO};
    workspace->New();
    Answer();
    EXPECT_EQ(services.messageBox.shown.size(), 2u);
    EXPECT_EQ(server.puts.size(), puts + 1);
    EXPECT_TRUE(workspace->GetObjects().empty());
    EXPECT_EQ(workspace->GetScreenCount(), 1);
    EXPECT_FALSE(designer.modified);

    // Unchanged, or changed without objects: no question.
    workspace->New();
    // The workspace is empty after New, so even a set flag leaves nothing worth saving and the
    // count of questions stays at two.
    designer.modified = true;
    workspace->New();
    EXPECT_EQ(services.messageBox.shown.size(), 2u);
}
