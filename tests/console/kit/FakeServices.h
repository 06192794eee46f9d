#pragma once

#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/IPrinter.h"
#include "platform/ui/IProcessLauncher.h"
#include "platform/ui/IUrlOpener.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Scripted stand-ins for the services that reach the operator or the desktop. Each records what
// it was asked and answers from its script: the answers queued, else its default. Test thread.

class FakeMessageBox : public IMessageBox {
public:
    struct Shown {
        std::string text;
        std::string caption;
        unsigned style;
    };
    // Runs while the box is "shown" (as the operator would act meanwhile), before it answers.
    std::function<void()> whileShown;
    std::deque<int> answers;  // when empty: the style's first button
    std::vector<Shown> shown;

    int Show(QWidget* owner, const std::string& text, const std::string& caption,
             unsigned style) override;
};

class FakeFileDialog : public IFileDialog {
public:
    struct Asked {
        std::string kind;  // "open", "open many", "save", "folder"
        std::string title;
        std::string filter;
        std::string start;
        int filterIndex = 0;  // the filter shown first
    };
    struct Answer {
        bool chosen = false;
        std::string path;
        int filterIndex = 0;
        // The files an "open many" chooses; `path` alone when empty.
        std::vector<std::string> paths = {};
    };
    std::deque<Answer> answers;  // when empty: cancelled
    std::vector<Asked> asked;

    bool Open(QWidget* owner, const std::string& title, const std::string& filter, int& filterIndex,
              std::string& path) override;
    bool OpenMany(QWidget* owner, const std::string& title, const std::string& filter,
                  const std::string& start, std::vector<std::string>& paths) override;
    bool Save(QWidget* owner, const std::string& title, const std::string& filter, int& filterIndex,
              std::string& path) override;
    bool ChooseFolder(QWidget* owner, const std::string& title, std::string& folder) override;

private:
    bool Answer(const std::string& kind, const std::string& title, const std::string& filter,
                int* filterIndex, std::string& path);
};

class FakeProcessLauncher : public IProcessLauncher {
public:
    struct Started {
        std::string program;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
    };
    bool fail = false;
    std::vector<Started> started;

    // The id of each started process: 1000 + how many were started before it.
    int64_t Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string& error) override;
};

class FakeUrlOpener : public IUrlOpener {
public:
    bool fail = false;
    std::vector<std::string> opened;

    bool Open(const std::string& url) override;
};

class FakeMenuRunner : public IMenuRunner {
public:
    // Runs while the menu is "open" (as notifications would arrive meanwhile), before it answers.
    std::function<void()> whileShown;
    std::deque<uint32_t> choices;  // when empty: nothing chosen (0)
    std::vector<std::vector<ZMenuItem>> shown;

    uint32_t TrackPopupMenu(QWidget* owner, const std::vector<ZMenuItem>& items,
                            ZPoint screenPoint) override;
};

// The print service: printers and the default one's page as the test sets them, the print
// dialog's and the properties' answers from their scripts, and every call and printed page
// recorded (each page as the calls of a ZRecordingDC at 82 dots to the inch, the designer's
// units). With pdfPath set, Print also draws its pages into that PDF file, for pdfinfo.
class FakePrinter : public IPrinter {
public:
    static constexpr int kRecordedDotsPerInch = 82;

    struct Printed {
        ZPrinterLayout layout;
        int copies = 0;
        std::string documentName;
        std::vector<std::vector<std::string>> pages;  // each page's drawing calls
    };

    std::vector<std::string> printers;
    // The default printer's page; none: no printer at all.
    std::optional<ZPrinterLayout> defaultLayout;
    // The operator's choices, in turn; nullopt or an empty script: Cancel.
    std::deque<std::optional<ZPrinterLayout>> dialogAnswers;
    std::deque<std::optional<ZPrinterLayout>> propertiesAnswers;
    // Print fails with this reason when it is not empty.
    std::string failure;
    std::string pdfPath;
    std::vector<std::string> calls;
    std::vector<Printed> printed;

    std::vector<std::string> GetPrinterNames() override;
    std::string GetDefaultPrinterName() override;
    bool GetDefaultLayout(ZPrinterLayout& layout) override;
    bool ChoosePrinter(QWidget* owner, ZPrinterLayout& layout) override;
    bool ShowProperties(QWidget* owner, ZPrinterLayout& layout) override;
    bool Print(const ZPrinterLayout& layout, int copies, const std::string& documentName,
               int pageCount, const PageDrawer& drawPage, std::string& error) override;

private:
    bool WritePdf(const ZPrinterLayout& layout, int pageCount, const PageDrawer& drawPage);
};

// Installs a fresh fake of every service for its lifetime, then puts the Qt ones back.
class FakeServices {
public:
    FakeServices();
    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    FakeMessageBox messageBox;
    FakeFileDialog fileDialog;
    FakeProcessLauncher processLauncher;
    FakeUrlOpener urlOpener;
    FakeMenuRunner menuRunner;
    FakePrinter printer;
};
