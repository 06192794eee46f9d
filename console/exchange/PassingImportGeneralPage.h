#pragma once

#include "console/exchange/PassingImportPage.h"

class CUTF8Edit;

// The passing import wizard's first page: the decoder files, chosen through Browse only.
class CPassingImportGeneralPage : public CPassingImportPage {
public:
    static constexpr unsigned kTemplateId = 11427;
    static constexpr int kExplanationId = 11431;
    static constexpr int kFilesId = 11430;
    static constexpr int kBrowseId = 11429;

    explicit CPassingImportGeneralPage(CPassingImport& importer, QWidget* parent = nullptr);

    CUTF8Edit& FilesEdit() const;
    // Several files may be chosen; their full paths, joined by ";", replace the field's text.
    void OnBrowse();
    // Starts reading the files; without any, Browse opens and the page stays.
    bool OnLeavePage() override;

private:
    static unsigned RegisterTemplate();
};
