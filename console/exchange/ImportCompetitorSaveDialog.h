#pragma once

#include "console/ui/ZelDialog.h"

#include <string>

class CUTF8Edit;

// Asks the name of a new column template. The name is empty until OK.
class CImportCompetitorSaveDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 16109;
    static constexpr int kNameId = 16073;

    explicit CImportCompetitorSaveDialog(QWidget* parent = nullptr);

    CUTF8Edit& NameEdit() const;
    const std::string& GetName() const { return m_name; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    std::string m_name;
};
