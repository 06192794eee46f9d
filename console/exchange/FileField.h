#pragma once

#include "platform/ui/ZDialogTemplate.h"

#include <string>
#include <vector>

class CZelListCtrl;
class QWidget;

// The file line of the import and export wizards' first pages: a label, a read-only path filled
// only through Browse, and the Browse button.
std::vector<ZDialogTemplate::Control> FileFieldControls(const char* labelKey, int pathId,
                                                        int browseId);
// False, after telling the operator that nothing can be exported, without a list to export.
bool HasExportList(QWidget* owner, const CZelListCtrl* list);
// Opens the exported file with the desktop's program for it; tells the operator when it cannot.
void OpenExportedFile(QWidget* owner, const std::string& path);
// False, after asking the operator to choose one, when no file is chosen.
bool FileChosen(QWidget* owner, const std::string& path);
