// The run-definition import and export against the result manager stand-in with scripted
// answers of the data manager: the import's refusals before anything is sent, the statuses of
// the answers, answers for another event, the wait that goes on too long, the export's file
// written whole or its failure said; and both wizards offscreen as the registration page opens
// them.
#include "console/exchange/ExportRunCreatePage.h"
#include "console/exchange/ExportRunDialog.h"
#include "console/exchange/ExportRunFinishPage.h"
#include "console/exchange/ImportRunCreatePage.h"
#include "console/exchange/ImportRunDialog.h"
#include "console/exchange/ImportRunFinishPage.h"
#include "console/exchange/RunExport.h"
#include "console/exchange/RunImport.h"

#include "console/app/DialogLib.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/ManualClock.h"
#include "tests/console/exchange/ExchangeScreen.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t kEvent = RMCommFixture::kEvent;
// The \xC3\xA9 bytes are one accented letter in UTF-8 and the lines end in CRLF, so a change of
// encoding or of line ends on the way through import or export breaks the byte comparisons. The
// character after \xA9 must not be a hex digit, or the compiler reads it as part of the escape.
constexpr const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<groups>\r\n  <group name=\"Heren\" "
    "description=\"A\">\r\n    <competitors/>\r\n    <runs><run name=\"R\xC3\xA9s 1\" "
    "eventdatediff=\"2\"><competitors/></run></runs>\r\n  </group>\r\n</groups>\r\n";

// Binary mode keeps CRLF as it stands on disk. A file that cannot be opened reads as an empty
// string, which then differs from kDocument.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class RunDefinitionTest : public ::testing::Test {
protected:
    // Load and the first Answer bring the echo to its starting state before the two answers are
    // scripted. Both scripts read the members through this when they run, so a test may change
    // m_status, m_answerId or m_exported up to the moment the request is answered.
    RunDefinitionTest() {
        m_echo.Load();
        m_echo.Answer();
        // The data manager answers the import with the status set here, for the event it names.
        m_echo.ScriptAnswer(DM_ImportRunData, [this](CMessage& message) {
            DMImportRunData request;
            // A failed ASSERT leaves only this lambda: no answer is delivered, and the test goes
            // on with a request still waiting.
            ASSERT_TRUE(request.ReadFrom(message));
            m_received = request.document;
            // With m_answerId unset the answer names the event of the request; set to kEvent + 1
            // it names another one while the status stays as chosen.
            DMImportRunDataAnswer answer{m_answerId.value_or(request.eventId), {m_status}};
            m_echo.Deliver(DM_ImportRunData, [&answer](CVxBuffer& b) { answer.WriteTo(b); });
        });
        m_echo.ScriptAnswer(DM_ExportRunData, [this](CMessage& message) {
            DMRecordId request;
            ASSERT_TRUE(request.ReadFrom(message));
            // The export's answer carries the document besides the event and the status, so a test
            // can pair status 0 with an empty text.
            DMExportRunDataAnswer answer{m_answerId.value_or(request.id), m_exported, {m_status}};
            m_echo.Deliver(DM_ExportRunData, [&answer](CVxBuffer& b) { answer.WriteTo(b); });
        });
    }
    // The stream is a temporary, closed at the end of its statement, so the bytes are on disk
    // before the path is returned. A file of the same name is replaced.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (m_folder.Path() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    TempDir m_folder;
    int32_t m_status = 0;
    std::optional<uint32_t> m_answerId;
    std::string m_received;
    std::string m_exported = kDocument;
};

TEST_F(RunDefinitionTest, AFileThatIsNoRunDefinitionDocumentIsRefusedBeforeAnythingIsSent) {
    const struct {
        const char* name;
        // Three ways to fail: text without markup, well-formed XML whose root is runs instead of
        // groups, and the right root with a group that is never closed.
        const char* bytes;
    } cases[] = {{"plain.xml", "groups, but no XML"},
                 {"root.xml", "<runs><run name=\"1\"/></runs>"},
                 {"broken.xml", "<groups><group></groups>"}};
    CRunImport importer(&m_echo.Comm(), kEvent);
    for (const auto& c : cases) {
        EXPECT_FALSE(importer.Import(Write(c.name, c.bytes))) << c.name;
    }
    // A path without a file and an empty path must be refused as well, by the same importer that
    // has already refused three files.
    EXPECT_FALSE(importer.Import((m_folder.Path() / "missing.xml").string()));
    EXPECT_FALSE(importer.Import(""));
    // Gives a request sent by mistake the chance to come through, so that the empty list below
    // means something.
    m_echo.Answer();
    EXPECT_TRUE(m_echo.MessagesTo(5, DM_ImportRunData).empty());
    EXPECT_FALSE(importer.GetAnswer().IsSent());
}

TEST_F(RunDefinitionTest, TheImportSendsTheTextUnchangedAndFinishesOnlyOnStatusZero) {
    const struct {
        // Status 0 is the one that finishes, and it leaves no text. Statuses 1 to 3 each fail with
        // a sentence of their own, so the operator can tell an unknown event from an unreadable
        // file.
        int32_t status;
        bool done;
        const char* text;
    } cases[] = {{0, true, ""},
                 {1, false, "The server refused the request: the event is unknown."},
                 {2, false, "The server could not read the groups and runs file."},
                 {3, false, "The server could not complete the request."}};
    const std::string path = Write("runs.xml", kDocument);
    for (const auto& c : cases) {
        m_status = c.status;
        // A new importer each round: the outcome of the previous status must not carry over into
        // the next one.
        CRunImport importer(&m_echo.Comm(), kEvent);
        // True says only that the file was accepted and sent; whether the import worked is known
        // after Answer.
        ASSERT_TRUE(importer.Import(path));
        EXPECT_FALSE(importer.GetAnswer().IsDone()) << "not before the answer";
        m_echo.Answer();
        EXPECT_EQ(m_received, kDocument);
        EXPECT_EQ(importer.GetAnswer().IsDone(), c.done) << c.status;
        EXPECT_EQ(importer.GetAnswer().IsFailed(), !c.done) << c.status;
        EXPECT_EQ(importer.GetAnswer().GetText(), c.text) << c.status;
    }
}

TEST_F(RunDefinitionTest, AnAnswerForAnotherEventIsIgnored) {
    // The status stays 0, so both answers would count as success if the event were not compared.
    // The importer must be left neither done nor failed, and the exporter must not write its file.
    m_answerId = kEvent + 1;
    CRunImport importer(&m_echo.Comm(), kEvent);
    ASSERT_TRUE(importer.Import(Write("runs.xml", kDocument)));
    CRunExport exporter(&m_echo.Comm(), kEvent);
    exporter.Export((m_folder.Path() / "out.xml").string());
    m_echo.Answer();
    EXPECT_FALSE(importer.GetAnswer().IsDone());
    EXPECT_FALSE(importer.GetAnswer().IsFailed());
    EXPECT_FALSE(exporter.GetAnswer().IsDone());
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "out.xml"));
}

TEST_F(RunDefinitionTest, AWaitOfTenSecondsWithoutAnswerIsSaidAndTheAnswerStillCounts) {
    // Set up before the import so that the wait is measured on this clock, which moves by Advance
    // and not with real time.
    CManualClock clock(1'000'000'000);
    // Must come before Answer: the request is then taken without a reply, and the importer goes on
    // waiting.
    m_echo.HoldBack(DM_ImportRunData);
    CRunImport importer(&m_echo.Comm(), kEvent);
    ASSERT_TRUE(importer.Import(Write("runs.xml", kDocument)));
    m_echo.Answer();
    // One microsecond short of the limit is still in time. The Advance(1) below lands exactly on
    // the limit, which already counts as overdue.
    clock.Advance(RunDataAnswer::kNoAnswerAfterUs - 1);
    EXPECT_FALSE(importer.GetAnswer().IsOverdue());
    EXPECT_EQ(importer.GetAnswer().GetText(), "");
    clock.Advance(1);
    EXPECT_TRUE(importer.GetAnswer().IsOverdue());
    EXPECT_EQ(importer.GetAnswer().GetText(),
              "The server has not answered for 10 seconds. You can wait or cancel.");
    // Being overdue is no final state: the late answer still finishes the import and clears the
    // sentence about waiting.
    m_echo.Release(DM_ImportRunData);
    EXPECT_TRUE(importer.GetAnswer().IsDone());
    EXPECT_EQ(importer.GetAnswer().GetText(), "");
}

TEST_F(RunDefinitionTest, TheExportWritesTheDocumentWholeOrSaysWhyNot) {
    {
        CRunExport exporter(&m_echo.Comm(), kEvent);
        // The upper-case extension is kept, so the file can be read back under the very name that
        // was chosen.
        const std::filesystem::path path = m_folder.Path() / "Runs.XML";
        EXPECT_EQ(exporter.Export(path.string()), 1);
        m_echo.Answer();
        EXPECT_TRUE(exporter.GetAnswer().IsDone());
        EXPECT_EQ(ReadBytes(path), kDocument);
        // Only the file: the temporary one was renamed over it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
    {
        CRunExport exporter(&m_echo.Comm(), kEvent);
        // The folder does not exist, so even an answer with status 0 and a full document must end
        // as a failure.
        exporter.Export((m_folder.Path() / "no such folder" / "runs.xml").string());
        m_echo.Answer();
        EXPECT_FALSE(exporter.GetAnswer().IsDone());
        // rfind from position 0 tests how the text begins. What follows the line break is left
        // open here and printed when the check fails.
        EXPECT_EQ(exporter.GetAnswer().GetText().rfind("The file could not be written.\n", 0), 0u)
            << exporter.GetAnswer().GetText();
    }
    // The third case is the subtle one: status 0 with an empty document is a failure too, as the
    // export would otherwise leave a file of zero bytes.
    const struct {
        int32_t status;
        const char* document;
        const char* text;
    } failures[] = {{1, "", "The server refused the request: the event is unknown."},
                    {3, "", "The server could not complete the request."},
                    {0, "", "The server sent no groups and runs; no file was written."}};
    for (const auto& f : failures) {
        m_status = f.status;
        m_exported = f.document;
        CRunExport exporter(&m_echo.Comm(), kEvent);
        // The rounds share one path, so a file left behind by one of them would also fail the
        // rounds after it.
        const std::filesystem::path path = m_folder.Path() / "failed.xml";
        exporter.Export(path.string());
        m_echo.Answer();
        EXPECT_FALSE(exporter.GetAnswer().IsDone()) << f.status;
        EXPECT_EQ(exporter.GetAnswer().GetText(), f.text) << f.status;
        EXPECT_FALSE(std::filesystem::exists(path)) << "no empty file";
    }
}

TEST(RunExportFileNameTest, XmlIsAppendedUnlessItIsTheLastExtensionAndTheCaseIsKept) {
    // The comparison ignores case but the name keeps its own: Runs.XML stays. Only the last
    // extension of the file name counts, so runs.xml.txt becomes runs.xml.txt.xml, and the dot in
    // the folder Data.xml does not save Runs from getting .xml.
    const struct {
        const char* chosen;
        const char* used;
    } cases[] = {{"/Data/Runs.XML", "/Data/Runs.XML"},
                 {"/Data/Runs.xml", "/Data/Runs.xml"},
                 {"/Data/Runs", "/Data/Runs.xml"},
                 {"/Data/runs.xml.txt", "/Data/runs.xml.txt.xml"},
                 {"/Data.xml/Runs", "/Data.xml/Runs.xml"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CRunExport::FileName(c.chosen), c.used) << c.chosen;
    }
}

// Adds the screen and the faked services to the scripted answers. As members of the derived class
// they are built after the echo and destroyed before it.
class RunDefinitionWizardTest : public RunDefinitionTest {
protected:
    ExchangeScreen m_screen;
    FakeServices m_services;
};

TEST_F(RunDefinitionWizardTest, TheImportWizardStaysOnABadFileAndFinishesOnTheServersAnswer) {
    // Well-formed but with the wrong root, so the import refuses it before a request goes out.
    const std::string bad = Write("bad.xml", "<runs/>");
    const std::string good = Write("Runs.XML", kDocument);
    // The two browses below take these in order, first the bad file and then the good one.
    m_services.fileDialog.answers = {{true, bad, 0}, {true, good, 0}};
    m_echo.HoldBack(DM_ImportRunData);
    // This only queues the step. It runs later, inside the modal loop that ImportRunDefinitions
    // opens below, so the checks in here come before those on the return value.
    WhileModal<CImportRunDialog>([&](CImportRunDialog& wizard) {
        auto& file = *dynamic_cast<CImportRunCreatePage*>(wizard.GetPage(0));
        EXPECT_FALSE(file.CanGoNext()) << "no file yet";
        file.OnBrowse();
        EXPECT_EQ(file.PathEdit().GetWindowTextUtf8(), bad);
        wizard.OnNext();
        // The refused file keeps the wizard on its first page with one message box, and the
        // operator can browse again without starting over.
        EXPECT_EQ(wizard.GetCurrentIndex(), 0);
        ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
        EXPECT_EQ(m_services.messageBox.shown[0].text, "Error reading file");
        EXPECT_EQ(m_services.messageBox.shown[0].caption, "File error");
        file.OnBrowse();
        EXPECT_EQ(file.PathEdit().GetWindowTextUtf8(), good) << "an existing file is read as named";
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), 1);
        // The reply is held back, so the finish page stays in its waiting state: Cancel can be
        // pressed and Next cannot, until Release lets the answer through.
        m_echo.Answer();
        EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.CancelButton().isEnabled(); }))
            << "Cancel stays while the server has not answered";
        EXPECT_FALSE(wizard.NextButton().isEnabled());
        m_echo.Release(DM_ImportRunData);
        EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); }));
        auto& finish = *dynamic_cast<CImportRunFinishPage*>(wizard.GetPage(1));
        EXPECT_TRUE(finish.FinishedText().isVisible());
        ExchangeScreen::Shot(wizard, "import-runs-finish");
        // Next on the last page closes the wizard, which ends the modal loop and gives the IDOK
        // checked below.
        wizard.OnNext();
    });
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    EXPECT_EQ(lib.ImportRunDefinitions(kEvent), IDOK);
    EXPECT_EQ(m_received, kDocument);
}

TEST_F(RunDefinitionWizardTest, TheExportWizardSavesTheFileAndShowsAFailureOnTheFinishPage) {
    // Chosen without an extension, so the page has to show and use Event.xml.
    const std::string chosen = (m_folder.Path() / "Event").string();
    m_services.fileDialog.answers = {{true, chosen, 0}};
    // Read when the request is answered, so it must be set before the wizard runs.
    m_status = 3;
    // Queued here and run inside ExportRunDefinitions below. The two wizards of this test need one
    // such call each, made before the wizard opens.
    WhileModal<CExportRunDialog>([&](CExportRunDialog& wizard) {
        auto& file = *dynamic_cast<CExportRunCreatePage*>(wizard.GetPage(0));
        file.OnBrowse();
        EXPECT_EQ(file.PathEdit().GetWindowTextUtf8(), chosen + ".xml");
        EXPECT_EQ(m_services.fileDialog.asked.at(0).kind, "save");
        EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); }));
        ExchangeScreen::Shot(wizard, "export-runs-file");
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), 1);
        m_echo.Answer();
        auto& finish = *dynamic_cast<CExportRunFinishPage*>(wizard.GetPage(1));
        // The finish page takes over the text while events are processed, so the check has to keep
        // them running instead of looking once.
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return finish.StatusText().GetWindowTextUtf8() ==
                   "The server could not complete the request.";
        }));
        EXPECT_FALSE(wizard.NextButton().isEnabled());
        EXPECT_TRUE(wizard.CancelButton().isEnabled());
        // After a failure Next stays disabled, so the step leaves by rejecting, which
        // ExportRunDefinitions returns as IDCANCEL.
        wizard.reject();
    });
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    EXPECT_EQ(lib.ExportRunDefinitions(kEvent), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(chosen + ".xml"));

    // The same choice again, now with status 0: after the failed attempt the export must still
    // work, through the same CDialogLib and to the same path.
    m_status = 0;
    m_services.fileDialog.answers = {{true, chosen, 0}};
    WhileModal<CExportRunDialog>([&](CExportRunDialog& wizard) {
        dynamic_cast<CExportRunCreatePage*>(wizard.GetPage(0))->OnBrowse();
        wizard.OnNext();
        m_echo.Answer();
        EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); }));
        wizard.OnNext();
    });
    EXPECT_EQ(lib.ExportRunDefinitions(kEvent), IDOK);
    // The file must hold the document byte for byte under the completed name, not under the one
    // chosen.
    EXPECT_EQ(ReadBytes(chosen + ".xml"), kDocument);
}

}  // namespace
