/*
 * Shows the folder picker again and again until the user cancels or the virtual ValidatePath
 * accepts the choice, and only then sets m_selectedFolder.
 */
#include "console/ui/ZelDirDialog.h"

#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

std::string CZelDirDialog::StartFolder(const std::string& initial) {
    std::string folder = initial;
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t')) {
        folder.pop_back();
    }
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return folder;
}

bool CZelDirDialog::ValidatePath(const std::string&, std::string&) {
    return true;
}

bool CZelDirDialog::DoBrowse(QWidget* parent) {
    std::string folder = StartFolder(m_initialFolder.empty() ? m_rootFolder : m_initialFolder);
    const std::string title = m_title.empty() ? std::string("Open") : m_title;
    for (;;) {
        // folder is both the start and the result, so a refused choice is where the next round
        // starts. Cancelling leaves m_selectedFolder as it was.
        if (!ZServices::FileDialog().ChooseFolder(parent, title, folder)) {
            return false;
        }
        std::string status;
        if (ValidatePath(folder, status)) {
            m_selectedFolder = folder;
            return true;
        }
        if (m_statusText && !status.empty()) {
            ZServices::MessageBox().Show(parent, status, title, MB_OK | MB_ICONWARNING);
        }
    }
}
