/*
 * Builds the run defaults page and keeps it in step with its model. The constructor registers the
 * template before the base class uses it, OnInitDialog connects the controls and the model's
 * change handler, and ShowValues fills everything. The operator's input in the combo box goes
 * straight to the model, while a change of the run refills only the summary through ShowRows and
 * leaves the combo box as the operator has it.
 */
#include "console/setup/RunDefaultsPage.h"

#include "console/app/DialogLib.h"
#include "console/setup/RunDefaultsPageModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZText.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr char kListClass[] = "CRunDefaultsList";
constexpr int kColumnWidth = 150;

// An empty key stands for an empty cell and is not looked up.
QString Text(const std::string& key) {
    return ZText::ToQ(key.empty() ? std::string() : CLanguages::CurrentText(key));
}

}  // namespace

unsigned CRunDefaultsPage::RegisterTemplate() {
    // The list's class is registered ahead of the page because the page's template names it.
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new QTableWidget(RunDefaultsPageModel::kRows, 2, parent);
            list->horizontalHeader()->hide();
            list->verticalHeader()->hide();
            list->setShowGrid(false);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list->setSelectionMode(QAbstractItemView::NoSelection);
            list->setFocusPolicy(Qt::NoFocus);
            return list;
        });
    RegisterPage(
        kTemplateId,
        {
            At(-1, Kind::kGroupBox, "lgLabel_Default_Run_Settings", 5, 5, 270, 200),
            {kListId, Kind::kCustom, "", ZDialogTemplate::At(12, 20, 256, 110), 0, kListClass},
            At(kEditId, Kind::kButton, "lgButton_Edit", 214, 134, 54, 14),
            At(-1, Kind::kStatic, "lgLabel_Qualification_Requirements_Print", 12, 158, 256, 10),
            At(kClassifiedId, Kind::kComboBox, "", 12, 171, 160, 14),
        });
    return kTemplateId;
}

CRunDefaultsPage::CRunDefaultsPage(RunDefaultsPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

CRunDefaultsPage::~CRunDefaultsPage() {
    // The handler captures this page, and the model is only referenced, so the handler is taken
    // back here; a later run change would otherwise call into a destroyed page.
    m_model.SetChangeHandler({});
}

void CRunDefaultsPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    auto& combo = Item<CUTF8ComboBox>(kClassifiedId);
    combo.setEditable(true);
    // Typed text must not become an entry of its own, since an entry's index is taken as the
    // model's choice number.
    combo.setInsertPolicy(QComboBox::NoInsert);
    connect(&combo, QOverload<int>::of(&QComboBox::activated), this, [this, &combo](int index) {
        m_model.Select(index);
        m_model.SetShownText(combo.GetWindowTextUtf8());
    });
    // textEdited reports the operator's typing, not text set by the program, so filling the box
    // does not come back as input. Typed text belongs to no entry, hence the -1.
    connect(combo.lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.Select(-1);
        m_model.SetShownText(ZText::FromQ(text));
    });
    connect(&Item<QPushButton>(kEditId), &QPushButton::clicked, this, [this] { OnEdit(); });
    m_model.SetChangeHandler([this] { ShowRows(); });
    ShowValues();
}

void CRunDefaultsPage::OnEdit() {
    if (CDialogLib* dialogs = CDialogLib::Get()) {
        dialogs->EditRunDefaults();
    }
}

void CRunDefaultsPage::ShowValues() {
    auto& combo = Item<CUTF8ComboBox>(kClassifiedId);
    {
        // Clearing and refilling moves the current index, and nothing connected to the box should
        // take that for a choice.
        const QSignalBlocker quiet(&combo);
        combo.clear();
        const std::vector<std::string>& choices = m_model.GetChoices();
        for (size_t i = 0; i < choices.size(); ++i) {
            // The two first choices are language keys; a third is the operator's own text.
            combo.AddStringUtf8(i < 2 ? CLanguages::CurrentText(choices[i]) : choices[i]);
        }
        combo.SetCurSel(m_model.GetSelection());
    }
    combo.setEnabled(m_model.HasDefaultRun());
    Item<QPushButton>(kEditId).setEnabled(m_model.HasDefaultRun());
    ShowRows();
}

void CRunDefaultsPage::ShowRows() {
    auto& list = Item<QTableWidget>(kListId);
    if (!m_model.HasDefaultRun()) {
        list.clearContents();
        return;
    }
    const auto& rows = m_model.GetRows();
    QFont bold = list.font();
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        bold = styles->GetBoldFont().ToQFont();
    } else {
        bold.setBold(true);
    }
    for (int row = 0; row < RunDefaultsPageModel::kRows; ++row) {
        const RunDefaultsPageModel::Row& shown = rows[row];
        auto* label = new QTableWidgetItem(Text(shown.labelKey));
        if (shown.bold) {
            label->setFont(bold);
        }
        // The table owns its items and deletes the one it replaces, so fresh items on each refill
        // do not pile up.
        list.setItem(row, 0, label);
        list.setItem(row, 1,
                     new QTableWidgetItem(shown.valueKey.empty() ? ZText::ToQ(shown.valueText)
                                                                 : Text(shown.valueKey)));
        list.setRowHeight(row, list.fontMetrics().height() + 2);
    }
    list.setColumnWidth(0, kColumnWidth);
    // The value column takes the width of its widest cell.
    list.resizeColumnToContents(1);
}
