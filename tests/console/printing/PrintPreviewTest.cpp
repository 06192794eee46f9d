// The print renderer: the folder a job's template is fetched from, the job handed to the
// workspace and the preview window, a job refused while the preview is open, and the print
// scheduler's job.
#include "console/printing/PrintPreview.h"

#include "console/app/PrintJob.h"
#include "console/app/PrinterSettings.h"
#include "console/printing/IPreviewWindow.h"
#include "console/timing/PrintSchedulerSettings.h"
#include "console/timing/PrintSchedulerTriggers.h"
#include "tests/console/printing/WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The preview window as the renderer sees it: its workspace loads what arrives.
class FakePreviewWindow : public IPreviewWindow {
public:
    // Only the connection and the designer are given to the workspace; the tests need no more to
    // load a template into it.
    FakePreviewWindow(CWFComm* comm, IDesignerWindow* designer)
        : workspace(nullptr, comm, nullptr, designer) {}

    bool IsShown() const override { return shown; }
    CWorkspace& GetWorkspace() override { return workspace; }
    void SetRun(const PreviewRun& run) override { runs.push_back(run); }
    void OnDocument(CPrintDocument& document) override {
        arrived.push_back(document.GetName());
        // The result is kept rather than checked here, because one test expects the load to fail
        // and another expects it to succeed.
        loaded = workspace.Load(document, true);
    }

    bool shown = false;
    bool loaded = false;
    std::vector<PreviewRun> runs;
    std::vector<std::string> arrived;
    CWorkspace workspace;
};

class PrintPreviewTest : public WorkspaceFixture {
protected:
    PrintPreviewTest() {
        // The raw pointer has to be taken before the move, which leaves the local empty. From then
        // on the preview owns the window, so Window() may be used only while the preview lives.
        auto window = std::make_unique<FakePreviewWindow>(&comm, &designer);
        m_window = window.get();
        preview = std::make_unique<CPrintPreview>(&comm, nullptr, std::move(window));
    }

    FakePreviewWindow& Window() { return *m_window; }

    std::unique_ptr<CPrintPreview> preview;

private:
    FakePreviewWindow* m_window = nullptr;
};

PrintJob Job(std::optional<int16_t> paper, uint32_t options = 0) {
    PrintJob job;
    job.templateName = "Race.pmt";
    job.parameters.SetUInt("UniqueID", 0x40000007);
    job.printerName = "Office";
    // Without a paper the device settings stay empty, which stands for a job that leaves the
    // choice to the printer's own settings.
    if (paper) {
        PrinterSettings settings;
        settings.paper = *paper;
        job.deviceSettings = settings.ToBlock();
    }
    job.options = options;
    return job;
}

}  // namespace

// The job's own paper decides the folder before the printer's does: paper 1 on a printer set to 9
// still asks for Letter. Papers 1 and 5 share the Letter folder and 9 has the A4 one. A job
// without a paper falls back on the printer's, and the extra template option leads to a folder
// that does not depend on paper at all.
TEST_F(PrintPreviewTest, TheTemplateIsFetchedFromThePapersFolder) {
    const struct {
        std::optional<int16_t> paper;
        int printerPaper;
        uint32_t options;
        const char* asked;
    } cases[] = {
        {1, 9, 0, "Print\\Letter\\Race.pmt"},
        {5, 9, 0, "Print\\Letter\\Race.pmt"},
        {9, 1, 0, "Print\\A4\\Race.pmt"},
        {std::nullopt, 1, 0, "Print\\Letter\\Race.pmt"},  // the printer's own paper
        {std::nullopt, 9, 0, "Print\\A4\\Race.pmt"},
        {1, 1, PrintJob::kExtraTemplate, "Print Extra\\Race.pmt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Has to be set before Print, which picks the folder from it when the job names no paper.
        services.printer.defaultLayout = ZPrinterLayout{"Office", c.printerPaper, 1};
        ASSERT_TRUE(preview->Print(Job(c.paper, c.options), true));
        Answer();
        EXPECT_EQ(server.asked.front(), c.asked);
        // Emptied each time, so that front() in the next round is the request of that round.
        server.asked.clear();
    }
}

TEST_F(PrintPreviewTest, TheJobReachesTheWorkspaceAndItsRunTheWindow) {
    // The file exists but holds nothing. That separates the two outcomes at the end of the test:
    // the document does arrive at the window, yet loading it fails.
    server.files["Print\\Letter\\Race.pmt"] = "";
    PrintJob job = Job(1, PrintJob::kPdf);
    job.pdfName = "Club - Final - Race";
    job.copies = 2;
    ASSERT_TRUE(preview->Print(job, false));
    EXPECT_EQ(Window().workspace.GetPrintJob().templateName, "Race.pmt");
    // The number was set as 0x40000007 and is read back as decimal text: 1073741824 + 7.
    EXPECT_EQ(Window().workspace.GetPrintJob().parameters.GetStringValue("UniqueID"), "1073741831");
    // The run is with the window before Answer is called, so the window knows how to print by the
    // time the document arrives.
    ASSERT_EQ(Window().runs.size(), 1u);
    const PreviewRun& run = Window().runs[0];
    // The second argument of Print decides this, while the PDF choice comes from the job's
    // options.
    EXPECT_FALSE(run.preview);
    EXPECT_TRUE(run.pdf);
    EXPECT_EQ(run.pdfName, "Club - Final - Race");
    EXPECT_EQ(run.printerName, "Office");
    EXPECT_EQ(run.copies, 2);
    ASSERT_TRUE(run.printerSettings.has_value());
    // The paper went into the job as a settings block and comes out as a settings object, so this
    // covers the way there and back.
    EXPECT_EQ(run.printerSettings->paper, 1);

    Answer();
    EXPECT_EQ(Window().arrived, (std::vector<std::string>{"Print\\Letter\\Race.pmt"}));
    EXPECT_FALSE(Window().loaded) << "an empty file is no template";
}

TEST_F(PrintPreviewTest, AJobWhileThePreviewIsOpenIsAnsweredAndDropped) {
    Window().shown = true;
    EXPECT_FALSE(preview->Print(Job(9), false));
    // The refusal comes before the request for the template and before SetRun. A run that got
    // through would replace the one the open preview is using.
    EXPECT_TRUE(module.Sent().empty()) << "nothing is asked for";
    EXPECT_TRUE(Window().runs.empty());
    ASSERT_EQ(services.messageBox.shown.size(), 1u);
    EXPECT_EQ(services.messageBox.shown[0].text,
              "A print preview is open. Close it before printing again.");

    Window().shown = false;
    Disconnect();
    // With the window closed again, the missing connection is what stops the job. The message
    // differs from the first, which shows that the two refusals are told apart.
    EXPECT_FALSE(preview->Print(Job(9), false)) << "no file server: refused, and said so";
    ASSERT_EQ(services.messageBox.shown.size(), 2u);
    EXPECT_EQ(services.messageBox.shown[1].text, "Unable to open the file.");
}

TEST_F(PrintPreviewTest, ThePrintSchedulersJobPrintsOnItsPrinterWithItsOwnSettings) {
    CPrintSchedulerSettings settings;
    settings.printerName = "Finish line";
    // The 12 given here is the value read back as the "LeadLap" parameter at the end of the test.
    const PrintJob job = PrintSchedulerTriggers::MakeJob(settings, {0x40000003, 12});
    // A small template, built on the spot by a lambda that is called at once. It has to be
    // complete enough for the workspace to load it, unlike the empty file used above.
    server.files["Print\\A4\\HourlyResults.pmt"] = [] {
        CPrintDatablock block;
        block.PutUInt32(22).PutString("").PutString("").PutInt32(210).PutInt32(297);
        block.PutInt32(0).PutUInt16(9).PutUInt32(0).PutUInt32(0).PutUInt32(0).PutInt32(0);
        block.PutInt32(0).PutInt32(0);
        // The length is passed explicitly because the block contains zero bytes, at which a plain
        // C string would end.
        return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
    }();
    ASSERT_TRUE(preview->Print(job, false));
    Answer();
    EXPECT_EQ(server.asked, (std::vector<std::string>{"Print\\A4\\HourlyResults.pmt"}));
    ASSERT_EQ(Window().runs.size(), 1u);
    EXPECT_EQ(Window().runs[0].printerName, "Finish line");
    EXPECT_FALSE(Window().runs[0].printerSettings.has_value()) << "the printer's own settings";
    EXPECT_EQ(Window().runs[0].copies, 1);
    EXPECT_TRUE(Window().loaded);
    EXPECT_EQ(Window().workspace.GetPrintJob().parameters.GetStringValue("LeadLap"), "12");
}
