/*
 * Puts up Qt's file dialogs and converts strings between UTF-8 and QString on the way in and out.
 * Open and Save share Run and differ in the accept mode; OpenMany builds its own dialog for
 * several files, and ChooseFolder uses Qt's ready-made one. Each call blocks until the dialog
 * closes, and the caller's variables are written only after a choice, so cancelling leaves them as
 * they were.
 */
#include "platform/ui/QtFileDialog.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace {

bool Run(QWidget* owner, const std::string& title, const std::string& filter, int& filterIndex,
         std::string& path, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, QString::fromStdString(title), QString::fromStdString(path),
                       QString::fromStdString(filter));
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists; saving accepts a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    const QStringList filters = dialog.nameFilters();
    // With "CSV files (*.csv);;All files (*)", index 1 preselects the second entry; an index out
    // of range leaves the dialog's own choice.
    if (filterIndex >= 0 && filterIndex < filters.size()) {
        dialog.selectNameFilter(filters[filterIndex]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    // indexOf gives -1 for a filter not in the list, which the range check above ignores if it is
    // passed in again.
    filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

}  // namespace

bool QtFileDialog::Open(QWidget* owner, const std::string& title, const std::string& filter,
                        int& filterIndex, std::string& path) {
    return Run(owner, title, filter, filterIndex, path, QFileDialog::AcceptOpen);
}

bool QtFileDialog::OpenMany(QWidget* owner, const std::string& title, const std::string& filter,
                            const std::string& start, std::vector<std::string>& paths) {
    QFileDialog dialog(owner, QString::fromStdString(title), QString::fromStdString(start),
                       QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    paths.clear();
    for (const QString& file : dialog.selectedFiles()) {
        paths.push_back(file.toStdString());
    }
    return true;
}

bool QtFileDialog::Save(QWidget* owner, const std::string& title, const std::string& filter,
                        int& filterIndex, std::string& path) {
    return Run(owner, title, filter, filterIndex, path, QFileDialog::AcceptSave);
}

bool QtFileDialog::ChooseFolder(QWidget* owner, const std::string& title, std::string& folder) {
    const QString chosen = QFileDialog::getExistingDirectory(owner, QString::fromStdString(title),
                                                             QString::fromStdString(folder));
    if (chosen.isEmpty()) {
        return false;
    }
    folder = chosen.toStdString();
    return true;
}
