#include "console/events/RegistrationView.h"

#include "console/controls/RecordStripImages.h"
#include "console/events/ClassListCtrl.h"
#include "console/events/EventRunCompetitorListCtrl.h"
#include "console/events/RegistrationHeaderCtrl.h"
#include "console/events/StartPositions.h"
#include "console/timing/RunResultTabs.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QCursor>
#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr const char* kHeaderClass = "CRegistrationHeaderCtrl";
constexpr const char* kListClass = "CEventRunCompetitorListCtrl";
constexpr const char* kClassListClass = "CClassListCtrl";
// The room the search box leaves free beside the Show All button.
constexpr int kButtonGap = 7;
// The room between the competitor list and the class list.
constexpr int kListGap = 10;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

template <typename Control>
Control* Item(const CZelDialog& dialog, int id) {
    return dynamic_cast<Control*>(dialog.GetDlgItem(id));
}

bool IsRunId(uint32_t id) {
    return id != CRegistrationView::kNoOwner && (id & 0x40000000) != 0 && (id & 0x80000000) == 0;
}

}  // namespace

unsigned CRegistrationView::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    using Control = ZDialogTemplate::Control;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 296, 236);
    dialog.controls.push_back(Control(CRegistrationHeaderCtrl::kControlId, Kind::kCustom, "",
                                      ZDialogTemplate::At(2, 10, 220, 38), 0, kHeaderClass));
    dialog.controls.push_back({kSearchId, Kind::kEdit, "", ZDialogTemplate::At(2, 53, 140, 13)});
    dialog.controls.push_back(
        {kShowAllId, Kind::kButton, "lgButton_ShowAll", ZDialogTemplate::At(217, 53, 60, 13)});
    dialog.controls.push_back({kCompetitorListId, Kind::kCustom, "",
                               ZDialogTemplate::At(2, 68, 260, 100), 0, kListClass});
    dialog.controls.push_back({kClassListId, Kind::kCustom, "",
                               ZDialogTemplate::At(2, 194, 265, 40), 0, kClassListClass});
    const auto make = [](auto create) {
        return [create](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return create(parent);
        };
    };
    CZelDialog::RegisterControlClass(
        kHeaderClass, make([](QWidget* p) { return new CRegistrationHeaderCtrl(p); }));
    CZelDialog::RegisterControlClass(
        kListClass, make([](QWidget* p) { return new CEventRunCompetitorListCtrl(p); }));
    CZelDialog::RegisterControlClass(kClassListClass,
                                     make([](QWidget* p) { return new CClassListCtrl(p); }));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CRegistrationView::CRegistrationView(QWidget* parent)
    : CZelFormView(RegisterTemplate(), parent),
      m_header(Item<CRegistrationHeaderCtrl>(*this, CRegistrationHeaderCtrl::kControlId)),
      m_list(Item<CEventRunCompetitorListCtrl>(*this, kCompetitorListId)),
      m_classes(Item<CClassListCtrl>(*this, kClassListId)),
      m_showAll(Item<CUTF8Button>(*this, kShowAllId)),
      m_search(Item<CUTF8Edit>(*this, kSearchId)) {
    m_showAll->setEnabled(false);
    m_list->setEnabled(false);
    connect(m_search, &QLineEdit::textChanged, this, [this] { OnSearchTextChanged(); });
    connect(m_showAll, &QPushButton::clicked, this, [this] { ShowAll(); });
}

CRegistrationView::~CRegistrationView() {
    CCompetitorsObserver::DetachFromAll();
    // Places still owed go with the page: a later comm object at the same address claims nothing.
    if (m_comm != nullptr) {
        StartPositions::ReleaseAll(*m_comm);
    }
}

void CRegistrationView::Init(CMain* module, CRMComm* comm) {
    m_comm = comm;
    m_classImages = RecordStripImages::Load(kClassPictures);
    // The class editor opened from the class list's menu shows the same pictures.
    m_classes->SetData(comm, &m_classImages);
    m_header->SetComm(comm);
    m_showAll->SetWindowTextUtf8(Text("lgButton_ShowAll"));
    m_search->SetCueBannerUtf8(Text("lgLabel_Search_Text"));
    m_list->Init(module, comm, &m_classImages);
    OnInitialUpdate();
}

void CRegistrationView::SetSelection(uint32_t id, const std::string& classFilter) {
    // The page tells the same owner again when the tree follows its choice: the owner's lists stay
    // open instead of being closed and fetched from the server once more.
    const bool sameOwner = id == m_owner && id != kNoOwner;
    if (!sameOwner) {
        CCompetitorsObserver::DetachFromAll();
    }
    m_owner = id;
    if (id == kNoOwner) {
        m_classes->DetachView();
    } else if (m_comm != nullptr && !sameOwner) {
        // Keeps the owner's competitor list mirrored for the list's commands and drops.
        if (IsRunId(id)) {
            if (CRun* run = m_comm->FindRun(id)) {
                CCompetitorsObserver::Attach(run);
            }
        } else if (Cevent* event = m_comm->FindEvent(id)) {
            CCompetitorsObserver::Attach(event);
        }
        m_classes->SetEventID(id);
        // The new record's view clears the class list's columns: the class and its count are
        // shown again (at once, or when the view's columns arrive).
        m_classes->ShowColumn(std::string("lgHeader_Class"));
        m_classes->ShowColumn(std::string("lgHeader_Count"));
    }
    ShowAll();
    m_list->setEnabled(id != kNoOwner);
    m_list->SetOwner(id, classFilter);
    // Without a class filter the list's view holds every competitor of the owner: the header
    // counts its rows rather than fetching the same rows into a view of its own.
    m_header->SetOwner(id, classFilter.empty() ? m_list->GetView() : nullptr);
}

void CRegistrationView::OnCompetitorsChanged(int32_t /*kind*/, CCompetitorsSubject* /*subject*/,
                                             int64_t /*requestNumber*/) {
    m_list->OnCompetitorsArrived();
}

CZelListCtrl* CRegistrationView::GetCompetitorList() {
    return m_list;
}

void CRegistrationView::PrintCompetitors() {
    m_list->Print();
}

bool CRegistrationView::IsIconView() const {
    return m_list->IsIconView();
}

void CRegistrationView::SetIconView(bool iconView) {
    m_list->SetIconView(iconView);
}

void CRegistrationView::ShowViewMenu() {
    ZMenuItem icons = ZMenuItem::Command(kIconViewCommand, Text("lgMenu_Icon_View"));
    icons.checked = IsIconView();
    ZMenuItem details = ZMenuItem::Command(kListViewCommand, Text("lgMenu_List_View"));
    details.checked = !IsIconView();
    const QPoint at = QCursor::pos();
    const uint32_t chosen =
        ZServices::MenuRunner().TrackPopupMenu(this, {icons, details}, ZPoint{at.x(), at.y()});
    if (chosen == kIconViewCommand || chosen == kListViewCommand) {
        SetIconView(chosen == kIconViewCommand);
    }
}

void CRegistrationView::OnSearchTextChanged() {
    const std::string text = m_search->GetWindowTextUtf8();
    if (text.empty()) {
        ShowAll();
    } else {
        Search(text);
    }
}

void CRegistrationView::Search(const std::string& text) {
    const CVxView* view = m_list->GetView();
    if (view == nullptr) {
        return;
    }
    // Every column of the view, shown or hidden, any case, anywhere in the cell.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    RunResultTabs::SearchFilter(RunResultTabs::ColumnKeys(*view), nullptr, text, keys, values);
    m_list->ClearFilter();
    m_list->SetFilter(keys, values, 1, true);
    m_list->SelectAll(false);
    m_showAll->setEnabled(true);
}

void CRegistrationView::ShowAll() {
    m_list->ClearFilter();
    m_list->SelectAll(false);
    m_list->SetSortColumn(CEventRunCompetitorListCtrl::kClassKey, true);
    m_list->viewport()->update();
    if (!m_search->text().isEmpty()) {
        const QSignalBlocker blocker(m_search);
        m_search->clear();
    }
    m_showAll->setEnabled(false);
}

void CRegistrationView::resizeEvent(QResizeEvent* event) {
    CZelFormView::resizeEvent(event);
    LayOut();
}

void CRegistrationView::LayOut() {
    const int cx = width();
    const int cy = height();
    const int classHeight = m_classes->height();
    m_classes->setGeometry(m_classes->x(), std::max(0, cy - classHeight),
                           std::max(0, cx - m_classes->x()), classHeight);
    m_header->setGeometry(m_header->x(), m_header->y(), std::max(0, cx - m_header->x()),
                          m_header->height());
    m_list->setGeometry(m_list->x(), m_list->y(), std::max(0, cx - m_list->x()),
                        std::max(0, cy - m_list->y() - classHeight - kListGap));
    const int buttonLeft = std::max(0, cx - m_showAll->width());
    m_showAll->move(buttonLeft, m_showAll->y());
    m_search->setGeometry(m_search->x(), m_search->y(),
                          std::max(0, buttonLeft - kButtonGap - m_search->x()), m_search->height());
    m_header->repaint();
}
