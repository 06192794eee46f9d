/*
 * Puts the file and folder questions to the operator, each call telling by its bool whether there
 * is an answer and handing it back through reference parameters; Open and Save also pass
 * filterIndex both ways.
 */
#pragma once

#include "platform/ui/IFileDialog.h"

// The file and folder choosers as QFileDialog.
class QtFileDialog : public IFileDialog {
public:
    bool Open(QWidget* owner, const std::string& title, const std::string& filter, int& filterIndex,
              std::string& path) override;
    bool OpenMany(QWidget* owner, const std::string& title, const std::string& filter,
                  const std::string& start, std::vector<std::string>& paths) override;
    bool Save(QWidget* owner, const std::string& title, const std::string& filter, int& filterIndex,
              std::string& path) override;
    bool ChooseFolder(QWidget* owner, const std::string& title, std::string& folder) override;
};
