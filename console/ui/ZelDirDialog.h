#pragma once

#include <string>

class QWidget;

// The console's folder picker (backup, upload, photo and weather-data folders). A derived
// picker's ValidatePath decides which folders may be chosen; one it refuses is not taken, its
// status text is shown, and the picker opens again there.
class CZelDirDialog {
public:
    CZelDirDialog() = default;
    virtual ~CZelDirDialog() = default;

    // True when a folder was chosen; it is then in m_selectedFolder.
    bool DoBrowse(QWidget* parent = nullptr);
    // The initial folder as the picker starts in it: trimmed on the right, one trailing "\" or
    // "/" removed.
    static std::string StartFolder(const std::string& initial);

    virtual bool ValidatePath(const std::string& path, std::string& statusText);

    std::string m_windowCaption;
    std::string m_selectedFolder;
    std::string m_rootFolder;
    std::string m_initialFolder;
    std::string m_title;
    bool m_statusText = false;
};
