#pragma once

#include <string>
#include <vector>

class QWidget;

// The file and folder choosers. The filter is in Qt's form ("CSV files (*.csv);;All files (*)");
// filterIndex chooses the filter shown first and comes back as the one chosen. Each returns
// false when the operator cancels. User interface thread.
class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    virtual bool Open(QWidget* owner, const std::string& title, const std::string& filter,
                      int& filterIndex, std::string& path) = 0;
    // Several existing files at once; `start` is the name or folder to start with, `paths` gets
    // the full paths of the files chosen, in the dialog's order.
    virtual bool OpenMany(QWidget* owner, const std::string& title, const std::string& filter,
                          const std::string& start, std::vector<std::string>& paths) = 0;
    virtual bool Save(QWidget* owner, const std::string& title, const std::string& filter,
                      int& filterIndex, std::string& path) = 0;
    // folder holds the folder to start in and receives the one chosen.
    virtual bool ChooseFolder(QWidget* owner, const std::string& title, std::string& folder) = 0;
};
