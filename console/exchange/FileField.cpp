/*
 * Holds the file row and the messages that the import and export wizards share. FileChosen and
 * HasExportList are silent when all is well and show their message only on failure, so a caller
 * just has to stop on false and need not tell the operator again.
 */
#include "console/exchange/FileField.h"

#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QString>
#include <QUrl>

std::vector<ZDialogTemplate::Control> FileFieldControls(const char* labelKey, int pathId,
                                                        int browseId) {
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    // The label has no id of its own (-1). The edit field starts at 10 and is 290 wide, so it ends
    // at 300, 6 short of the button.
    return {
        At(-1, Kind::kStatic, labelKey, 10, 10, 340, 10),
        At(pathId, Kind::kEdit, "", 10, 24, 290, 14),
        At(browseId, Kind::kButton, "lgButton_Browse", 306, 24, 54, 14),
    };
}

bool FileChosen(QWidget* owner, const std::string& path) {
    // Tests only that a path was given, not that the file exists.
    if (!path.empty()) {
        return true;
    }
    ZServices::MessageBox().Show(owner, CLanguages::CurrentText("lgMsgGeneral_Please_Select_File"),
                                 CLanguages::CurrentText("lgTitle_Select_File"),
                                 MB_OK | MB_ICONINFORMATION);
    return false;
}

void OpenExportedFile(QWidget* owner, const std::string& path) {
    // The opener takes a URL, so QUrl turns the local path into one, escaping characters where
    // needed.
    const std::string url =
        QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
    if (!ZServices::UrlOpener().Open(url)) {
        ZServices::MessageBox().Show(
            owner, CLanguages::CurrentText("lgMsgGeneral_Unable_to_open_exported_file"),
            CLanguages::CurrentText("lgTitle_Open_Export_File_Error"), MB_OK | MB_ICONINFORMATION);
    }
}

bool HasExportList(QWidget* owner, const CZelListCtrl* list) {
    if (list != nullptr) {
        return true;
    }
    ZServices::MessageBox().Show(
        owner, CLanguages::CurrentText("lgMsgGeneral_Unable_to_create_export"),
        CLanguages::CurrentText("lgTitle_Export_Error"), MB_OK | MB_ICONINFORMATION);
    return false;
}
