/*
 * Offers the source event's groups with check marks, along with the options for competitors,
 * transponders and merges. Activation rebuilds the list from the item's source event, so the page
 * that chooses the event must have been left first. Nothing reaches CCopyGroupItem until
 * OnLeavePage, which replaces the item's queue and sets all three options. The option boxes are
 * read from the profile at set-up and written back when the page is destroyed.
 */
#include "console/events/CopyGroupSelectPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/events/CopyGroupItem.h"
#include "console/ui/ZProfile.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/event.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QTreeWidget>

#include <utility>

namespace {

constexpr char kGroupListClass[] = "CCopyGroupList";
constexpr const char* kCompetitorsEntry = "CopyCompetitors";
constexpr const char* kResetEntry = "ResetTransponder";
constexpr const char* kMergesEntry = "CopyMerges";

}  // namespace

unsigned CCopyGroupSelectPage::RegisterTemplate() {
    // The list's class must be known before the template that names it is used to build the
    // dialog. Its header text is looked up when the list is made, not when the class is
    // registered.
    CZelDialog::RegisterControlClass(
        kGroupListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new QTreeWidget(parent);
            list->setColumnCount(1);
            list->setRootIsDecorated(false);
            list->setHeaderLabels(
                {QString::fromStdString(CLanguages::CurrentText("lgLabel_Name"))});
            list->setColumnWidth(0, 250);
            return list;
        });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_Select_Groups_to_Copy", 5, 0, 360, 130),
        {kGroupListId, Kind::kCustom, "", ZDialogTemplate::At(12, 12, 346, 110), 0,
         kGroupListClass},
        At(-1, Kind::kGroupBox, "lgLabel_Options", 5, 134, 360, 70),
        At(kCompetitorsId, Kind::kCheckBox, "lgButton_Copy_Competitors", 15, 148, 330, 12),
        At(kResetId, Kind::kCheckBox, "lgButton_ResetTxDuringCopy", 28, 164, 320, 12),
        At(kMergesId, Kind::kCheckBox, "lgView_Merges", 15, 182, 330, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CCopyGroupSelectPage::CCopyGroupSelectPage(CRMComm* comm, CCopyGroupItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_item(item) {}

CCopyGroupSelectPage::~CCopyGroupSelectPage() {
    // The boxes can still be read here, because Qt deletes child widgets only in the base class's
    // destructor, after this body. The options are stored whether or not a copy was made.
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kSection, kCompetitorsEntry, CompetitorsBox().isChecked() ? 1 : 0);
        profile->WriteProfileInt(kSection, kResetEntry, ResetBox().isChecked() ? 1 : 0);
        profile->WriteProfileInt(kSection, kMergesEntry, MergesBox().isChecked() ? 1 : 0);
    }
}

QTreeWidget& CCopyGroupSelectPage::Groups() const {
    return *dynamic_cast<QTreeWidget*>(GetDlgItem(kGroupListId));
}
QAbstractButton& CCopyGroupSelectPage::CompetitorsBox() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kCompetitorsId));
}
QAbstractButton& CCopyGroupSelectPage::ResetBox() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kResetId));
}
QAbstractButton& CCopyGroupSelectPage::MergesBox() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kMergesId));
}

void CCopyGroupSelectPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    if (ZProfile* profile = ZProfile::Current()) {
        // A missing entry counts as off. This holds for merges too, although the item itself
        // starts with them on; OnLeavePage overrides that default.
        CompetitorsBox().setChecked(profile->GetProfileInt(kSection, kCompetitorsEntry, 0) != 0);
        ResetBox().setChecked(profile->GetProfileInt(kSection, kResetEntry, 0) != 0);
        MergesBox().setChecked(profile->GetProfileInt(kSection, kMergesEntry, 0) != 0);
    }
    // Set by hand once, because the toggled signal is connected only afterwards and does not
    // report the state just loaded.
    ResetBox().setEnabled(CompetitorsBox().isChecked());
    QObject::connect(&CompetitorsBox(), &QAbstractButton::toggled, this,
                     [this](bool on) { ResetBox().setEnabled(on); });
    QObject::connect(&Groups(), &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item, int) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

void CCopyGroupSelectPage::FillGroups() {
    // Rows start unchecked on every activation, so marks made before going back are not carried
    // over, even if the source event is unchanged.
    Groups().clear();
    for (const uint32_t id : m_item->SourceGroups()) {
        const Cevent* group = m_comm->FindEvent(id);
        auto* row = new QTreeWidgetItem(&Groups());
        row->setText(0, QString::fromStdString(group->GetEventName()));
        // The row keeps the group's id, since names need not be unique; OnLeavePage reads it back
        // from the same role.
        row->setData(0, Qt::UserRole, static_cast<qulonglong>(id));
        row->setCheckState(0, Qt::Unchecked);
    }
}

void CCopyGroupSelectPage::ActivatePage(bool current) {
    if (current) {
        FillGroups();
    }
}

// One checked row is enough, so the search stops at the first.
bool CCopyGroupSelectPage::CanGoNext() {
    for (int i = 0; i < Groups().topLevelItemCount(); ++i) {
        if (Groups().topLevelItem(i)->checkState(0) == Qt::Checked) {
            return true;
        }
    }
    return false;
}

bool CCopyGroupSelectPage::OnLeavePage() {
    if (!CanGoNext()) {
        return false;
    }
    // Without this, going back and leaving the page again would queue the same groups twice.
    m_item->ClearGroups();
    for (int i = 0; i < Groups().topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = Groups().topLevelItem(i);
        const auto id = static_cast<uint32_t>(row->data(0, Qt::UserRole).toULongLong());
        // A group may have gone from the store since the list was filled; it is then left out. The
        // others are queued in list order, which is the order they are copied in.
        if (row->checkState(0) == Qt::Checked && m_comm->FindEvent(id) != nullptr) {
            m_item->AddGroup(id);
        }
    }
    m_item->SetCopyCompetitors(CompetitorsBox().isChecked());
    // A disabled box keeps its check mark, so the reset counts only together with copying
    // competitors: with that box off and this one still checked, the item gets false.
    m_item->SetResetTransponders(CompetitorsBox().isChecked() && ResetBox().isChecked());
    m_item->SetCopyMerges(MergesBox().isChecked());
    return true;
}

std::string CCopyGroupSelectPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Copy_Group_Select");
}

std::string CCopyGroupSelectPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Copy_Group_Select_Special");
}
