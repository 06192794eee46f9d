/*
 * Maps the columns of the import file to competitor fields, with a live sample and templates for
 * reuse. m_choices holds the mapping; the combo boxes display it and write the operator's changes
 * back, and m_filling cuts that way back while the code itself changes the boxes. ActivatePage
 * refills the boxes, applies the last loaded template and redraws the sample. Template commands
 * run from OnTemplateMenu into RunTemplateCommand and need m_templates, which exists only when
 * both m_files and m_main were given.
 */
#include "console/exchange/ImportCompetitorFormatPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportCompetitorSaveDialog.h"
#include "console/exchange/ImportRowList.h"
#include "console/exchange/ImportTemplate.h"
#include "console/exchange/ImportTemplateList.h"
#include "console/exchange/ImportWizardColumns.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/kernel/BaseModule.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QComboBox>

#include <utility>

namespace {

constexpr char kSampleClass[] = "CImportSampleList";
constexpr int kHeadingId = 16077;
// The label of column c has the id kFirstLabelId + c, so the ninth label is 17008.
// RegisterTemplate and OnInitDialog both count on this.
constexpr int kFirstLabelId = 17000;
constexpr int kColumnWidth = 80;
// The sample's text colour, and its header row's background.
constexpr uint32_t kSampleText = 0xD99117;
constexpr uint32_t kHeaderBack = 0xC0C0C0;

}  // namespace

unsigned CImportCompetitorFormatPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kSampleClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CImportRowList(parent));
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls.push_back(
        At(kHeadingId, Kind::kStatic, "lgLabel_Specify_Column_Setup", 10, 1, 350, 10));
    for (size_t c = 0; c < kImportWizardColumns.size(); ++c) {
        // Lays the fields out in two blocks of eight rows, 11 units apart. Index 7 lands at x 10,
        // y 89, and index 8 starts the right block at x 190, y 12. There is room for 16 fields:
        // index 16 would again give x 190, y 12 and cover index 8.
        const int x = c < 8 ? 10 : 190;
        const int y = 12 + static_cast<int>(c % 8) * 11;
        page.controls.push_back(At(kFirstLabelId + static_cast<int>(c), Kind::kStatic,
                                   kImportWizardColumns[c].labelKey, x, y + 1, 74, 10));
        page.controls.push_back(
            At(kImportWizardColumns[c].choiceId, Kind::kComboBox, "", x + 76, y, 94, 11));
    }
    page.controls.push_back(
        At(kSkipFirstRowId, Kind::kCheckBox, "lgButton_Skip_First_Row", 10, 101, 200, 11));
    page.controls.push_back(
        At(kTemplateButtonId, Kind::kButton, "lgButton_Template", 290, 100, 70, 13));
    page.controls.push_back(
        {kSampleId, Kind::kCustom, "", ZDialogTemplate::At(10, 116, 350, 92), 0, kSampleClass});
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CImportCompetitorFormatPage::CImportCompetitorFormatPage(CBaseModule* main, CWFComm* files,
                                                         CRMComm* comm, CImportCompetitor& importer,
                                                         ImportWizardRoad& road, QWidget* parent)
    : CImportCompetitorPage(RegisterTemplate(), ImportWizardRoad::kFormat, comm, importer, road,
                            parent),
      m_main(main),
      m_files(files),
      m_choices(importer) {}

// Defined here, where CImportTemplateList is a complete type, as destroying m_templates requires.
CImportCompetitorFormatPage::~CImportCompetitorFormatPage() = default;

// The column is not checked, so it must be a valid index into kImportWizardColumns.
QComboBox& CImportCompetitorFormatPage::Choice(size_t column) const {
    return *dynamic_cast<QComboBox*>(GetDlgItem(kImportWizardColumns[column].choiceId));
}
QAbstractButton& CImportCompetitorFormatPage::SkipFirstRowBox() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kSkipFirstRowId));
}
CImportRowList& CImportCompetitorFormatPage::Sample() const {
    return *dynamic_cast<CImportRowList*>(GetDlgItem(kSampleId));
}

void CImportCompetitorFormatPage::OnInitDialog() {
    CImportCompetitorPage::OnInitDialog();
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kHeadingId), &CZelStyleTable::GetBoldFont);
    // The names must be read before the loops below ask m_choices for labels and captions.
    if (m_comm != nullptr) {
        m_choices.ReadFieldNames(*m_comm);
    }
    for (size_t c = 0; c < ImportColumnChoices::kColumnCount; ++c) {
        dynamic_cast<CUTF8Static*>(GetDlgItem(kFirstLabelId + static_cast<int>(c)))
            ->SetWindowTextUtf8(m_choices.Label(c));
        // The lambda captures c by value, so each box reports its own column. Changes made while
        // m_filling is set are ignored, as they come from FillColumnChoices or ShowChoices and not
        // from the operator.
        QObject::connect(&Choice(c), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                         [this, c](int entry) {
                             if (!m_filling) {
                                 m_choices.SetChoice(c, entry);
                                 RefreshSample();
                             }
                         });
    }
    CImportRowList& sample = Sample();
    // The sample is for viewing only; no click handlers are connected to it either.
    sample.setSelectionMode(QAbstractItemView::NoSelection);
    for (size_t c = 0; c < ImportColumnChoices::kColumnCount; ++c) {
        sample.InsertColumnUtf8(static_cast<int>(c), m_choices.Caption(c), 0, kColumnWidth);
    }
    // Both rules read m_choices, so a changed mapping shows up after a redraw without refilling
    // the list. Header rows are black on grey, the others use kSampleText on white.
    sample.SetRules(
        [this](int row, int column) {
            return m_choices.SampleCell(static_cast<size_t>(row), static_cast<size_t>(column));
        },
        [this](int row) {
            return m_choices.IsHeaderRow(static_cast<size_t>(row))
                       ? std::pair<uint32_t, uint32_t>{0x000000, kHeaderBack}
                       : std::pair<uint32_t, uint32_t>{kSampleText, 0xFFFFFF};
        });
    // The number of sample rows is a constant, so setting it once is enough.
    sample.SetItemCount(static_cast<int>(ImportColumnChoices::kSampleRows));
    // Uses clicked rather than toggled: Qt does not emit clicked for setChecked, so RefreshSample
    // can set the box without calling this handler again.
    QObject::connect(&SkipFirstRowBox(), &QAbstractButton::clicked, this, [this](bool on) {
        m_importer.SetHeader(on ? 1 : 0);
        RefreshSample();
    });
    QObject::connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kTemplateButtonId)),
                     &QAbstractButton::clicked, this, [this] { OnTemplateMenu(); });
    // If either is missing, m_templates stays null; the template menu then does nothing and
    // ActivatePage applies no template.
    if (m_files != nullptr && m_main != nullptr) {
        m_templates = std::make_unique<CImportTemplateList>(
            *m_files, *m_main, [this](const CImportTemplateList::StoreResult& result) {
                // Only a failed store is reported; a successful one passes silently.
                if (!result.success) {
                    ZServices::MessageBox().Show(
                        this, CurrentFormat("lgMsgGeneral_Template_Not_Stored", result.text),
                        CLanguages::CurrentText("lgTitle_Template"), MB_OK | MB_ICONINFORMATION);
                }
            });
        m_templates->RequestList();
    }
}

void CImportCompetitorFormatPage::FillColumnChoices() {
    // Fill has to come before Entries, which supplies the texts for the boxes.
    m_choices.Fill();
    const std::vector<std::string> entries = m_choices.Entries();
    // QComboBox emits currentIndexChanged when it is cleared and when the first item goes into an
    // empty box. Without the flag, those signals would overwrite the choices with -1 and 0 before
    // ShowChoices could display them.
    m_filling = true;
    for (size_t c = 0; c < ImportColumnChoices::kColumnCount; ++c) {
        QComboBox& box = Choice(c);
        box.clear();
        for (const std::string& entry : entries) {
            box.addItem(QString::fromStdString(entry));
        }
    }
    m_filling = false;
    ShowChoices();
}

// Copies the mapping from m_choices into the boxes. It clears m_filling at its end, so a caller
// must not rely on the flag still being set afterwards; FillColumnChoices calls it last for that
// reason.
void CImportCompetitorFormatPage::ShowChoices() {
    m_filling = true;
    for (size_t c = 0; c < ImportColumnChoices::kColumnCount; ++c) {
        Choice(c).setCurrentIndex(m_choices.GetChoice(c));
    }
    m_filling = false;
}

void CImportCompetitorFormatPage::RefreshSample() {
    // The importer holds the header setting and the box follows it, so the box is right even when
    // the setting was changed elsewhere.
    SkipFirstRowBox().setChecked(m_importer.GetHeader() != 0);
    Sample().RedrawItems(0, static_cast<int>(ImportColumnChoices::kSampleRows) - 1);
}

// Used when the operator loads a template: besides applying it, this stores its name, so that
// ActivatePage can apply it again later. It does not redraw the sample; the caller does that.
void CImportCompetitorFormatPage::ApplyTemplate(const CImportTemplate& tmpl) {
    m_choices.ApplyTemplate(tmpl);
    ShowChoices();
    if (m_main != nullptr) {
        m_main->KernelSetSetting(ImportColumnChoices::kLastTemplateSetting, tmpl.GetName());
    }
}

void CImportCompetitorFormatPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    // Repeated on each activation because the operator may have gone back and read another file.
    // It comes before the template, whose choices are indexes into the filled boxes.
    FillColumnChoices();
    std::string last;
    if (m_templates != nullptr && m_main != nullptr &&
        m_main->KernelGetSetting(ImportColumnChoices::kLastTemplateSetting, last, "") &&
        !last.empty()) {
        // Applied without writing the setting again: only Load changes it.
        if (m_choices.ApplyNamed(*m_templates, last) != nullptr) {
            // Reached only if a template with the stored name was found; otherwise the choices
            // made by Fill stay in the boxes.
            ShowChoices();
        }
    }
    // Comes last so that the sample reflects the template as well.
    RefreshSample();
}

void CImportCompetitorFormatPage::OnTemplateMenu() {
    if (m_templates == nullptr) {
        return;
    }
    QWidget* button = GetDlgItem(kTemplateButtonId);
    // The point (0, height) is the button's lower left corner, so the menu opens right below the
    // button.
    const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
    RunTemplateCommand(ZServices::MenuRunner().TrackPopupMenu(
        this, ImportColumnChoices::TemplateMenu(*m_templates), {corner.x(), corner.y()}));
}

void CImportCompetitorFormatPage::RunTemplateCommand(uint32_t command) {
    if (m_templates == nullptr) {
        return;
    }
    using Action = ImportColumnChoices::MenuAction;
    // Turns the command number into an action and its target template. It must see the same list
    // that the menu was built from.
    const Action action = ImportColumnChoices::Action(*m_templates, command);
    switch (action.kind) {
        case Action::kLoad:
            ApplyTemplate(*action.target);
            RefreshSample();
            break;
        case Action::kSave:
            // The current choices are written into the template before Save, which would otherwise
            // send its previous content.
            m_choices.StoreTemplate(*action.target);
            m_templates->Save(action.target);
            RefreshSample();
            break;
        case Action::kNew: {
            CImportCompetitorSaveDialog dialog(this);
            // Cancelling the name dialog ends here, before a template is created.
            if (dialog.DoModal() != IDOK) {
                break;
            }
            CImportTemplate* created = m_templates->Create(dialog.GetName());
            // Create returns null when it makes no template; the operator is told that the name is
            // empty, and nothing is saved.
            if (created == nullptr) {
                Inform("lgMsgGeneral_Template_Name_Empty", "lgTitle_Save_Template");
                break;
            }
            // As with kSave, the new template gets the current choices before it is saved.
            m_choices.StoreTemplate(*created);
            m_templates->Save(created);
            break;
        }
        case Action::kDelete:
            m_templates->Delete(action.target);
            break;
        case Action::kNone:
            break;
    }
}

bool CImportCompetitorFormatPage::OnLeavePage() {
    // Leaving this page is never refused, whatever the choices are; m_choices only gets the chance
    // to finish its work.
    m_choices.Leave();
    return true;
}
