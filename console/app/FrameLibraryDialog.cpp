/*
 * Gives the page host and the header their real widgets: both call back through the view
 * interfaces, and the dialog answers with tab links, page windows, a progress bar and repaints.
 * The constructor swaps the template's statics for links, and OnInitDialog lowers them before it
 * starts the header. Left clicks on tabs go through the event filter to the host; timers and
 * server notices go to the header. The band is drawn in two steps: BuildHeaderPicture renders the
 * background for the current width and tab, and paintEvent copies it and lets the header paint
 * over it.
 */
#include "console/app/FrameLibraryDialog.h"

#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/MainFrame.h"
#include "console/ui/ZelBitmapDC.h"
#include "console/ui/ZelLink.h"
#include "console/ui/ZelMemoryDC.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/kernel/BaseModule.h"
#include "core/model/BaseRun.h"
#include "core/model/DMCommInterface.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

namespace {

constexpr const char* kProgressClass = "msctls_progress32";
constexpr uint32_t kFeedOnHoldFlag = 0x4000;

// Renders the resource at its own pixel size; the bitmap is empty when the resource cannot be
// loaded.
ZBitmap Picture(int id) {
    CZelPng png;
    if (!png.LoadResource(id)) {
        return {};
    }
    return png.Render(png.GetWidth(), png.GetHeight());
}

}  // namespace

unsigned CFrameLibraryDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 791, 291);
    using Kind = ZDialogTemplate::Kind;
    for (size_t index = 0; index < FrameHost::kMaxPages; ++index) {
        // Tabs are 103 units apart and 102 wide, which leaves a gap of one: index 0 starts at 10,
        // index 1 at 113, index 3 at 319.
        const int left = 10 + 103 * static_cast<int>(index);
        // The fourth tab's text is right-aligned in the template; the links draw their own.
        dialog.controls.push_back({FrameHost::kTabLinkIds[index], Kind::kStatic, "",
                                   ZDialogTemplate::At(left, 5, 102, 13)});
    }
    dialog.controls.push_back({kProgressBarId, Kind::kCustom, "",
                               ZDialogTemplate::At(335, 7, 80, 8), 0, kProgressClass});
    // The template names the bar only by its class, so this factory has to be known before a
    // dialog is built from the template. The bar shows no percentage text.
    CZelDialog::RegisterControlClass(kProgressClass, [](const ZDialogTemplate::Control&,
                                                        QWidget* parent) {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return static_cast<QWidget*>(bar);
    });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// RegisterTemplate runs as the base class's argument, so the template is registered before
// CZelDialog is constructed with its id. m_host must stay declared before m_header, because
// members are built in declaration order and the header is given the host.
CFrameLibraryDialog::CFrameLibraryDialog(CBaseModule* module, CData* store,
                                         CFrameLibraryChildWnd* window, CDMCommInterface* dmComm)
    : CZelDialog(RegisterTemplate(), window),
      m_module(module),
      m_store(store),
      m_window(window),
      m_dmComm(dmComm),
      m_host(*this, module, store),
      m_header(*this, m_host, module) {
    setWindowFlags(Qt::Widget);
    // The template's statics become the tab links, in their places and under their ids.
    for (size_t index = 0; index < FrameHost::kMaxPages; ++index) {
        const int id = FrameHost::kTabLinkIds[index];
        auto* link = new CZelLink(this);
        if (QWidget* placeholder = GetDlgItem(id)) {
            // The geometry is copied before the placeholder is deleted, and the link gets the id
            // only afterwards, so two controls never share it.
            link->setGeometry(placeholder->geometry());
            delete placeholder;
        }
        SetControlId(link, id);
        link->SetStretchImage(true);
        // Mouse releases on the link now pass through this dialog's eventFilter first.
        link->installEventFilter(this);
        link->hide();
        m_tabLinks[index] = link;
    }
    m_progressBar = dynamic_cast<QProgressBar*>(GetDlgItem(kProgressBarId));
    // When the template gave no progress bar the pointer stays null, and the methods that use it
    // test for that.
    if (m_progressBar) {
        m_progressBar->setRange(0, 100);
        m_progressBar->hide();
    }
    if (m_dmComm) {
        // Attached last, when the links, the bar and the header that takes the notices all exist.
        AttachComm(m_dmComm);
    }
}

CFrameLibraryDialog::~CFrameLibraryDialog() {
    // Must happen in the destructor's body, while the header and the view methods the host may
    // call are still intact. Members go in reverse order, so m_header is destroyed before m_host.
    m_host.DestroyPageWindows();
}

void CFrameLibraryDialog::SetContext(CBaseModule* module, CData* store) {
    m_module = module;
    m_store = store;
    m_host.SetContext(module, store);
    m_header.SetLog(module);
}

bool CFrameLibraryDialog::AddPage(std::unique_ptr<CFrameLibraryPage> page) {
    return m_host.AddPage(std::move(page));
}

void CFrameLibraryDialog::OnActiveRunChanged(CBaseRun* run) {
    m_host.OnActiveRunChanged(run);
    // A null run leaves the header's hold state as it was.
    if (run) {
        m_header.SetFeedOnHold((run->GetFlags() & kFeedOnHoldFlag) != 0);
    }
}

void CFrameLibraryDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    for (CZelLink* link : m_tabLinks) {
        // The drop is added to the link's present place, so this may run only once for a dialog.
        // It comes before the header starts because BuildHeaderPicture reads the links' geometry.
        link->move(link->x(), link->y() + kTabLinkDrop);
    }
    m_header.OnInitDialog();
}

void CFrameLibraryDialog::OnTimer(uint32_t id) {
    // The header sees each timer first; an id it does not take goes to the base class.
    if (!m_header.OnTimer(id)) {
        CZelDialog::OnTimer(id);
    }
}

void CFrameLibraryDialog::OnOperatorNotice(const std::string& key) {
    m_header.OnServerMessage(key);
}

void CFrameLibraryDialog::BuildHeaderPicture() {
    CZelBitmapDC surface(width(), FrameHeader::kHeight, RGB(255, 255, 255));
    std::optional<ZRect> tab;
    const int current = m_host.GetCurrentIndex();
    // A negative index means no page is current, and the picture is then drawn without a tab.
    if (current >= 0) {
        const QRect rect = m_tabLinks[static_cast<size_t>(current)]->geometry();
        // The right and bottom sides lie one past the last pixel. For left 10 and width 100 this
        // gives 110, while QRect::right() would give 109.
        tab = ZRect{rect.left(), rect.top(), rect.left() + rect.width(),
                    rect.top() + rect.height()};
    }
    FrameHeader::DrawPicture(*surface.DC(), width(), tab, Picture(FrameHeader::kLeftPicture),
                             Picture(FrameHeader::kLogoPicture));
    m_headerPicture = surface.DetachBitmap();
    update();
}

void CFrameLibraryDialog::paintEvent(QPaintEvent*) {
    // Nothing is painted until a picture has been built, nor while the header is hidden.
    if (m_headerPicture.isNull() || !m_host.IsHeaderShown()) {
        return;
    }
    QPainter painter(this);
    ZQtDC target(&painter);
    std::optional<ZRect> bar;
    {
        CZelMemoryDC memory(target, {0, 0, width(), FrameHeader::kHeight});
        if (memory.IsBuffered()) {
            auto& dc = static_cast<ZQtDC&>(memory.DC());
            dc.Painter().drawImage(0, 0, m_headerPicture);
        }
        bar = m_header.Paint(memory.DC(), width(), ServerName());
    }
    // The header works out the bar's place while painting, so the child widget is moved after each
    // paint that returns a rectangle.
    if (bar && m_progressBar) {
        m_progressBar->setGeometry(bar->left, bar->top, bar->Width(), bar->Height());
    }
}

void CFrameLibraryDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    // The pages are laid out after the base class has handled the resize, since PlacePage uses the
    // dialog's new width and height.
    m_host.LayoutPages();
}

bool CFrameLibraryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* link = dynamic_cast<CZelLink*>(watched);
        // The event is consumed only when the host accepts the link's id; other buttons, other
        // widgets and refused clicks take the normal way.
        if (link && mouse->button() == Qt::LeftButton &&
            m_host.OnTabLinkClicked(GetControlId(link))) {
            return true;
        }
    }
    return CZelDialog::eventFilter(watched, event);
}

void CFrameLibraryDialog::ShowFrame(bool show) {
    setVisible(show);
}

bool CFrameLibraryDialog::HasTabLink(size_t index) const {
    // The other tab link methods use the index unchecked, so it must be below FrameHost::kMaxPages
    // there.
    return index < m_tabLinks.size() && m_tabLinks[index] != nullptr;
}

int CFrameLibraryDialog::GetTabLinkBottom(size_t index) const {
    const QRect rect = m_tabLinks[index]->geometry();
    return rect.top() + rect.height();
}

void CFrameLibraryDialog::InitTabLink(size_t index, const std::string& caption) {
    CZelLink& link = *m_tabLinks[index];
    link.SetWindowTextUtf8(caption);
    link.SetPngImage(FrameHost::kUnselectedTabPicture);
    link.SetTextColor(kTabTextColor);
    link.SetBackColor(kTabBackColor);
    // Without a current style table the link keeps the font it has.
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        link.SetFont(styles->GetBoldFont());
    }
}

void CFrameLibraryDialog::ShowTabLink(size_t index, bool show) {
    m_tabLinks[index]->setVisible(show);
}

void CFrameLibraryDialog::SetTabLinkPicture(size_t index, int picture) {
    m_tabLinks[index]->SetPngImage(picture);
    m_tabLinks[index]->SetTextColor(kTabTextColor);
    m_tabLinks[index]->update();
}

void CFrameLibraryDialog::CreatePageWindow(IFrameLibraryPage& page) {
    // Each page given to the host must be a CFrameLibraryPage; for another kind the reference cast
    // throws std::bad_cast.
    auto& window = dynamic_cast<CFrameLibraryPage&>(page);
    // Parented before InitDialog, so the page initialises as a child of this dialog.
    // QWidget::setParent also hides the widget, so the page stays unseen until it is shown.
    window.setParent(this, Qt::Widget);
    window.InitDialog();
}

void CFrameLibraryDialog::DestroyPageWindow(IFrameLibraryPage& page) {
    dynamic_cast<CFrameLibraryPage&>(page).DestroyWindow();
}

void CFrameLibraryDialog::PlacePage(IFrameLibraryPage& page, int top) {
    // The height is held at zero when the page would start below the dialog's bottom: a height of
    // 100 and a top of 130 give 0, not -30.
    dynamic_cast<CFrameLibraryPage&>(page).setGeometry(0, top, width(),
                                                      std::max(0, height() - top));
}

void CFrameLibraryDialog::ShowPage(IFrameLibraryPage& page, bool show) {
    dynamic_cast<CFrameLibraryPage&>(page).setVisible(show);
}

void CFrameLibraryDialog::SetHeaderText(size_t index, const std::string& text) {
    m_header.SetHeaderText(index, text);
}

void CFrameLibraryDialog::SetTitle(const std::string& title) {
    if (m_window) {
        m_window->SetWindowTextUtf8(title);
    }
}

void CFrameLibraryDialog::InvalidateFrame() {
    // Only schedules a paint, so several calls can merge into one; RedrawFrame paints before it
    // returns.
    update();
}

void CFrameLibraryDialog::RedrawFrame() {
    repaint();
}

CMainFrame* CFrameLibraryDialog::MainFrame() const {
    // Looked up on each call and not kept; the result is null while the window's top-level window
    // is not a CMainFrame, and the menu methods allow for that.
    return m_window ? dynamic_cast<CMainFrame*>(m_window->window()) : nullptr;
}

CZelMenu* CFrameLibraryDialog::GetMainMenu() {
    CMainFrame* frame = MainFrame();
    return frame ? &frame->Menu() : nullptr;
}

void CFrameLibraryDialog::RedrawMenuBar() {
    if (CMainFrame* frame = MainFrame()) {
        frame->DrawMenuBar();
    }
}

void CFrameLibraryDialog::ShowProgressBar(bool show) {
    if (m_progressBar) {
        m_progressBar->setVisible(show);
    }
    // The whole band is repainted, because the header's Paint is what supplies the bar's
    // rectangle.
    update(0, 0, width(), FrameHeader::kHeight);
}

void CFrameLibraryDialog::SetProgressPosition(int position) {
    if (m_progressBar) {
        // QProgressBar ignores a value outside its range, so a position of 120 is cut to 100;
        // otherwise the bar would stay where it was.
        m_progressBar->setValue(std::min(position, m_progressBar->maximum()));
    }
}

void CFrameLibraryDialog::InvalidateHeaderTexts() {
    update(0, 0, width(), FrameHeader::kTextAreaHeight);
}

void CFrameLibraryDialog::CloseConnection(ComputerId computer, uint32_t process) {
    if (m_module) {
        m_module->CloseConnection(computer, process);
    }
}

void CFrameLibraryDialog::ShowMessageBox(const std::string& text, const std::string& caption,
                                         unsigned type) {
    ZServices::MessageBox().Show(this, text, caption, type);
}

std::string CFrameLibraryDialog::ServerName() const {
    return m_store ? m_store->GetHostName() : std::string();
}
