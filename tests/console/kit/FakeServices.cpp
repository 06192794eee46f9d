#include "tests/console/kit/FakeServices.h"

#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

int FakeMessageBox::Show(QWidget*, const std::string& text, const std::string& caption,
                         unsigned style) {
    shown.push_back({text, caption, style});
    if (whileShown) {
        whileShown();
    }
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    switch (style & 0xF) {
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return IDYES;
        case MB_RETRYCANCEL:
            return IDRETRY;
        default:
            return IDOK;
    }
}

bool FakeFileDialog::Answer(const std::string& kind, const std::string& title,
                            const std::string& filter, int* filterIndex, std::string& path) {
    asked.push_back({kind, title, filter, path, filterIndex != nullptr ? *filterIndex : 0});
    if (answers.empty()) {
        return false;
    }
    const auto answer = answers.front();
    answers.pop_front();
    if (!answer.chosen) {
        return false;
    }
    path = answer.path;
    if (filterIndex) {
        *filterIndex = answer.filterIndex;
    }
    return true;
}

bool FakeFileDialog::Open(QWidget*, const std::string& title, const std::string& filter,
                          int& filterIndex, std::string& path) {
    return Answer("open", title, filter, &filterIndex, path);
}

bool FakeFileDialog::Save(QWidget*, const std::string& title, const std::string& filter,
                          int& filterIndex, std::string& path) {
    return Answer("save", title, filter, &filterIndex, path);
}

bool FakeFileDialog::ChooseFolder(QWidget*, const std::string& title, std::string& folder) {
    return Answer("folder", title, "", nullptr, folder);
}

int64_t FakeProcessLauncher::Start(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment,
                                std::string& error) {
    started.push_back({program, arguments, environment});
    if (fail) {
        error = "No such file or directory";
        return 0;
    }
    return 1000 + static_cast<int64_t>(started.size()) - 1;
}

bool FakeUrlOpener::Open(const std::string& url) {
    opened.push_back(url);
    return !fail;
}

uint32_t FakeMenuRunner::TrackPopupMenu(QWidget*, const std::vector<ZMenuItem>& items, ZPoint) {
    shown.push_back(items);
    if (whileShown) {
        whileShown();
    }
    if (choices.empty()) {
        return 0;
    }
    const uint32_t choice = choices.front();
    choices.pop_front();
    return choice;
}

FakeServices::FakeServices() {
    ZServices::SetMessageBox(&messageBox);
    ZServices::SetFileDialog(&fileDialog);
    ZServices::SetProcessLauncher(&processLauncher);
    ZServices::SetUrlOpener(&urlOpener);
    ZServices::SetMenuRunner(&menuRunner);
}

FakeServices::~FakeServices() {
    ZServices::SetMessageBox(nullptr);
    ZServices::SetFileDialog(nullptr);
    ZServices::SetProcessLauncher(nullptr);
    ZServices::SetUrlOpener(nullptr);
    ZServices::SetMenuRunner(nullptr);
}
