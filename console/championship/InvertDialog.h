#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"

#include <string>

class QLineEdit;
class QSpinBox;

// Asks how many leading places of the starting grid to invert. It starts with the count last
// confirmed (6 the first time), accepts digits only, and on OK keeps the typed count in the
// profile and hands it back as its result text; Cancel hands back nothing.
class CInvertDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 11152;
    static constexpr int kCountId = 11334;
    static constexpr int kUpDownId = 11335;
    static constexpr int kMinimum = 1;
    static constexpr int kMaximum = 999;
    static constexpr char kSection[] = "Starting Grid";
    static constexpr char kEntry[] = "Invert Top";
    static constexpr char kDefault[] = "6";

    explicit CInvertDialog(QWidget* parent = nullptr);

    int DoModal() override { return CZelDialog::DoModal(); }
    std::string GetResultText() const override { return m_result; }

    QLineEdit& CountEdit() const;
    QSpinBox& UpDown() const;

    // The count of the typed text: digits only, empty is 0.
    static int CountOf(const std::string& typed);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    std::string m_result;
};
