/*
 * Runs a wizard as a frame dialog with a header, a row of buttons and an area in which one page
 * shows at a time. The constructor registers the frame's template and binds its controls;
 * OnInitDialog then adds the pages, shows one and starts a poll timer. Button clicks, commands and
 * timer ticks are passed to m_navigator, while the dialog owns the pages and offers methods to
 * switch them, set the buttons and close.
 */
#include "console/ui/ZelWizardDialog.h"

#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelWizardPageCallback.h"
#include "platform/ui/ZResources.h"

#include <QFont>
#include <QPalette>

namespace {

constexpr const char* kZelStaticClass = "CZelStatic";

// Builds the frame's layout in code. Back ends at 195 + 60 = 255, where Next begins, while Cancel
// stands 10 units apart at 325. The page area ends at 47 + 208 = 255, on the lower etched line.
ZDialogTemplate FrameTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate frame;
    frame.id = static_cast<int>(CZelWizardDialog::kTemplateId);
    frame.caption = "lgTitle_Wizard";
    frame.rect = ZDialogTemplate::At(0, 0, 390, 284);
    frame.fontFace = "MS Shell Dlg";
    frame.fontPoints = 8;
    frame.controls = {
        {CZelWizardDialog::kHeaderBandId, Kind::kStatic, "", ZDialogTemplate::At(0, 0, 419, 35)},
        {CZelWizardDialog::kBackId, Kind::kButton, "lgButton_Wiz_Back",
         ZDialogTemplate::At(195, 265, 60, 14)},
        {CZelWizardDialog::kNextId, Kind::kButton, "lgButton_Wiz_Next",
         ZDialogTemplate::At(255, 265, 60, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", ZDialogTemplate::At(325, 265, 60, 14)},
        {-1, Kind::kStatic, "", ZDialogTemplate::At(0, 35, 420, 1), SS_ETCHEDHORZ},
        {-1, Kind::kStatic, "", ZDialogTemplate::At(-31, 255, 439, 1), SS_ETCHEDHORZ},
        {CZelWizardDialog::kTitleId, Kind::kCustom, "Starting Grid Wizard",
         ZDialogTemplate::At(42, 5, 191, 8), 0, kZelStaticClass},
        {CZelWizardDialog::kSubtitleId, Kind::kCustom, "", ZDialogTemplate::At(45, 15, 343, 17), 0,
         kZelStaticClass},
        {CZelWizardDialog::kPageFrameId, Kind::kStatic, "", ZDialogTemplate::At(10, 47, 370, 208)},
        {CZelWizardDialog::kPictureId, Kind::kCustom, "", ZDialogTemplate::At(5, 2, 35, 30), 0,
         kZelStaticClass},
    };
    return frame;
}

// Gives null if the id is missing or its control has another class. DoDataExchange uses the
// results unchecked, so the ids and kinds in FrameTemplate must agree with the types asked for
// there.
template <typename Control>
Control* Bind(const CZelDialog& dialog, int id) {
    return dynamic_cast<Control*>(dialog.GetDlgItem(id));
}

}  // namespace

// Returns the id so that it can run inside the base constructor's argument: the template has to be
// registered before CZelDialog looks it up.
unsigned CZelWizardDialog::RegisterTemplate() {
    ZResources::Instance().RegisterDialog(FrameTemplate());
    return kTemplateId;
}

CZelWizardDialog::CZelWizardDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    DoDataExchange();
}

CZelWizardDialog::~CZelWizardDialog() {
    // Polling stops first, so no tick is left to reach the navigator once the pages are gone.
    KillTimer(kPollTimerId);
    // The steps go before the frame's own controls, as their windows are the frame's children.
    RemovePages();
}

void CZelWizardDialog::RemovePages() {
    m_pages.clear();
}

void CZelWizardDialog::DoDataExchange() {
    m_picture = Bind<CZelStatic>(*this, kPictureId);
    m_band = Bind<CUTF8Static>(*this, kHeaderBandId);
    m_pageFrame = GetDlgItem(kPageFrameId);
    m_title = Bind<CZelStatic>(*this, kTitleId);
    m_subtitle = Bind<CZelStatic>(*this, kSubtitleId);
    m_back = Bind<CUTF8Button>(*this, kBackId);
    m_next = Bind<CUTF8Button>(*this, kNextId);
    m_cancel = Bind<CUTF8Button>(*this, IDCANCEL);

    // Without auto-fill, the white window colour set below would not be painted.
    m_band->setAutoFillBackground(true);
    QPalette white = m_band->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_band->setPalette(white);
    // The page frame is a placeholder: it is never seen, but AddPage takes each page's position
    // and size from it.
    m_pageFrame->hide();
    m_subtitle->setWordWrap(true);
    m_subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps Qt from making whichever button has the focus the one that Enter presses.
    for (CUTF8Button* button : {m_back, m_next, m_cancel})
        button->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
}

void CZelWizardDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    const CZelStyleTable* styles = CZelStyleTable::Current();
    // Without a style table, the title's own font is made bold instead.
    QFont bold = styles ? styles->GetBoldFont().ToQFont() : m_title->font();
    if (!styles)
        bold.setBold(true);
    m_title->setFont(bold);
    // The order matters: pages must exist before one is shown, and the timer starts last, so that
    // the first tick finds a page in place.
    AddPages();
    m_navigator.ShowPage();
    m_navigator.UpdateButtons();
    SetTimer(kPollTimerId, kPollIntervalMs);
}

// Takes ownership of the page. It gets its parent, place and wizard before InitDialog, so its
// set-up can rely on them. The navigator is given the reference before the move, since page is
// null afterwards.
void CZelWizardDialog::AddPage(std::unique_ptr<CZelWizardPageCallback> page) {
    page->setParent(this, Qt::Widget);
    page->setGeometry(m_pageFrame->geometry());
    page->hide();
    page->SetWizard(this);
    page->InitDialog();
    m_navigator.AddPage(*page);
    m_pages.push_back(std::move(page));
}

CZelWizardPageCallback* CZelWizardDialog::GetPage(size_t index) const {
    return index < m_pages.size() ? m_pages[index].get() : nullptr;
}

void CZelWizardDialog::OnNext() {
    m_navigator.GoToNextPage(true);
}

void CZelWizardDialog::OnBack() {
    m_navigator.OnBack();
}

// The dialog's OK action moves on a step and does not close the wizard; FinishWizard does that.
void CZelWizardDialog::OnOK() {
    OnNext();
}

void CZelWizardDialog::OnCancel() {
    CZelDialog::OnCancel();
}

bool CZelWizardDialog::OnCommand(uint32_t id) {
    switch (id) {
        case kNextId:
            OnNext();
            return true;
        case kBackId:
            OnBack();
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

// Other timers belong to the base dialog.
void CZelWizardDialog::OnTimer(uint32_t id) {
    if (id != kPollTimerId) {
        CZelDialog::OnTimer(id);
        return;
    }
    m_navigator.OnWizardTick();
}

// Shows the page at the index and hides the others; an index past the end hides them all. Back and
// Next stay disabled until EnableButtons sets them again, so a new page cannot be left before its
// state is known.
void CZelWizardDialog::ShowPageWindow(size_t index, const std::string& title,
                                      const std::string& subtitle) {
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == index);
    m_title->SetWindowTextUtf8(title);
    m_subtitle->SetWindowTextUtf8(subtitle);
    for (QWidget* header : std::initializer_list<QWidget*>{m_title, m_subtitle, m_band, m_picture})
        header->update();
    m_back->setEnabled(false);
    m_next->setEnabled(false);
}

void CZelWizardDialog::EnableButtons(bool back, bool next, bool cancel) {
    m_back->setEnabled(back);
    m_next->setEnabled(next);
    m_cancel->setEnabled(cancel);
}

void CZelWizardDialog::HideBackButton() {
    m_back->hide();
}

std::string CZelWizardDialog::GetNextCaption() const {
    return m_next->GetWindowTextUtf8();
}

void CZelWizardDialog::SetNextCaption(const std::string& caption) {
    m_next->SetWindowTextUtf8(caption);
}

void CZelWizardDialog::FinishWizard() {
    // Calls the base version directly, as this class's OnOK would only go to the next page.
    CZelDialog::OnOK();
}

void CZelWizardDialog::CancelWizard() {
    OnCancel();
}
