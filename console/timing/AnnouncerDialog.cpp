/*
 * Shows a run's or a merge's results on one monitor, as a list between two information boards,
 * either inside a parent window or as a frameless full-screen window. At most one of run and merge
 * is held; SetRun() and SetMerge() close the old views before opening new ones, and the chosen
 * template decides whether views open at all. Settings are kept in one file per monitor number.
 * Keys and clicks that should end full screen only request it through a callback, and the owner
 * then calls LeaveFullScreen().
 */
#include "console/timing/AnnouncerDialog.h"

#include "console/controls/RMResultInfoBox.h"
#include "console/controls/RMResultInfoItem.h"
#include "console/monitor/MonitorInfo.h"
#include "console/timing/AnnouncerListCtrl.h"
#include "console/timing/AnnouncerViews.h"
#include "console/ui/ZelPng.h"
#include "core/foundation/Languages.h"
#include "core/kernel/BaseModule.h"
#include "core/model/BaseMerge.h"
#include "core/model/Run.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

#include <array>
#include <utility>

namespace {

// The run-information boards' flag pictures.
constexpr int kFlagImages[] = {14567, 14554, 14570, 14561, 14551};
// The keys the window pages with and leaves full screen by, in the order they are asked for.
constexpr uint32_t kKeys[] = {39, 37, 13, 27};

std::array<CZelPng, 5> FlagImages() {
    std::array<CZelPng, 5> images;
    // Runs to the size of the array returned, so kFlagImages needs at least that many entries.
    for (size_t i = 0; i < images.size(); ++i) {
        images[i].LoadResource(kFlagImages[i]);
    }
    return images;
}

}  // namespace

// The template has no controls: the constructor creates the boards and the list itself and gives
// them their ids.
unsigned CAnnouncerDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 400, 300);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CAnnouncerDialog::CAnnouncerDialog(CBaseModule* module, CRMComm* comm, const CMonitorInfo& monitor,
                                   std::function<void()> leaveFullScreen, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_module(module),
      m_comm(comm),
      m_monitor(monitor),
      m_leaveFullScreen(std::move(leaveFullScreen)),
      m_topBox(new CRMResultInfoBox(this)),
      m_list(new CAnnouncerListCtrl(this)),
      m_bottomBox(new CRMResultInfoBox(this)) {
    // Makes the dialog an embedded child instead of a window of its own; EnterFullScreen() changes
    // that for a time.
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    SetControlId(m_topBox, kTopBoxId);
    SetControlId(m_list, kListId);
    SetControlId(m_bottomBox, kBottomBoxId);
    m_list->SetDataSource(nullptr, comm);
    QPalette list = m_list->palette();
    list.setColor(QPalette::Base, Qt::black);
    m_list->setPalette(list);
    // Mouse events over the rows go to the list's viewport, not to this dialog, so eventFilter()
    // has to pick them up there.
    m_list->viewport()->installEventFilter(this);
    const std::array<CZelPng, 5> images = FlagImages();
    m_topBox->Initialize(comm, images, false);
    m_bottomBox->Initialize(comm, images, true);
    if (m_module != nullptr) {
        for (const uint32_t key : kKeys) {
            m_module->SendRequest32(true, key);
        }
    }
    // The settings still have their initial values here; LoadSettings() shows the font again once
    // the file is read.
    ShowSettingsFont();
}

CAnnouncerDialog::~CAnnouncerDialog() {
    // Saved before the views close, because SaveSettings() also stores the column set of the list,
    // which CloseViews() detaches from its view.
    SaveSettings();
    CloseViews();
}

void CAnnouncerDialog::SetWindowIndex(int index) {
    m_windowIndex = index;
    m_list->SetWindowIndex(index);
}

void CAnnouncerDialog::LoadSettings() {
    AnnouncerSettingsFile::Load(AnnouncerSettingsFile::PathFor(m_monitor.GetNumber()), m_settings);
    ShowSettingsFont();
}

void CAnnouncerDialog::ShowSettingsFont() {
    const QFont font = LogFont::ToFontSpec(m_settings.font).ToQFont();
    m_list->setFont(font);
    // Rows are four pixels higher than the font: a font 20 pixels high gives rows of 24. The
    // height does not follow setFont() by itself, so both are set together.
    m_list->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

void CAnnouncerDialog::SaveSettings() {
    AnnouncerSettingsFile::Save(AnnouncerSettingsFile::PathFor(m_monitor.GetNumber()), m_settings);
    m_list->StoreColumnSet();
}

void CAnnouncerDialog::ApplyFont(const ZFontSpec& font) {
    m_settings.font = LogFont::FromFontSpec(font, m_settings.font);
    ShowSettingsFont();
    if (m_settings.resultTemplate != AnnouncerViews::kNone) {
        m_list->UpdateItemCount();
    }
}

void CAnnouncerDialog::ShowFontDialog() {
    bool chosen = false;
    const QFont font =
        QFontDialog::getFont(&chosen, LogFont::ToFontSpec(m_settings.font).ToQFont(), this,
                             QString::fromStdString(CLanguages::CurrentText("lgCombo_Change_Font")),
                             QFontDialog::ScalableFonts);
    if (!chosen) {
        return;
    }
    ZFontSpec spec =
        ZFontSpec::Pixels(font.family().toStdString(),
                          font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height(),
                          font.weight() >= QFont::Bold ? 700 : 400);
    spec.italic = font.italic();
    spec.underline = font.underline();
    ApplyFont(spec);
    SaveSettings();
}

void CAnnouncerDialog::ShowColumnMenu() {
    const QPoint at = QCursor::pos();
    m_list->ShowColumnMenu({at.x(), at.y()});
}

void CAnnouncerDialog::SetTemplate(uint8_t templateNumber, unsigned periodMs) {
    // Set before the early return, so a new period takes effect even when the template stays the
    // same.
    m_list->SetPeriodMs(periodMs);
    if (templateNumber == m_settings.resultTemplate) {
        return;
    }
    m_settings.resultTemplate = templateNumber;
    // Copied because CloseViews() clears both members. Closing first is needed too, since SetRun()
    // and SetMerge() ignore what is already shown.
    CRun* run = m_run;
    CBaseMerge* merge = m_merge;
    if (run != nullptr || merge != nullptr) {
        CloseViews();
        if (run != nullptr) {
            SetRun(run);
        } else {
            SetMerge(merge);
        }
    }
}

void CAnnouncerDialog::SetRun(CRun* run) {
    // The same run is opened again when its type has changed since, because m_runType remembers
    // the type the views were opened for.
    if (run == nullptr || (run == m_run && run->GetType() == m_runType)) {
        return;
    }
    if (m_run != nullptr || m_merge != nullptr) {
        CloseViews();
    }
    // Kept even when no template is chosen, so that SetTemplate() can open the views later.
    m_run = run;
    m_runType = run->GetType();
    if (m_settings.resultTemplate != AnnouncerViews::kNone) {
        m_list->OpenRunView(m_settings.resultTemplate, *run);
        m_topBox->SetRun(run);
        m_bottomBox->SetRun(run);
    }
}

void CAnnouncerDialog::SetMerge(CBaseMerge* merge) {
    if (merge == nullptr || merge == m_merge) {
        return;
    }
    if (m_run != nullptr || m_merge != nullptr) {
        CloseViews();
    }
    m_merge = merge;
    if (m_settings.resultTemplate != AnnouncerViews::kNone) {
        m_list->OpenMergeView(*merge);
        // A merge is given to the upper board only; the lower one stays closed.
        m_topBox->SetMerge(merge);
    }
}

// Returns at once when nothing is open, so it can be called repeatedly. After it, neither run nor
// merge is held.
void CAnnouncerDialog::CloseViews() {
    if (m_run == nullptr && m_merge == nullptr) {
        return;
    }
    m_list->DetachView();
    m_topBox->Close();
    m_bottomBox->Close();
    m_run = nullptr;
    m_merge = nullptr;
}

// Clearing the held run first makes SetRun() open the views anew even for the same pointer. A null
// run just leaves them closed.
void CAnnouncerDialog::ReplaceRun(CRun* run) {
    CloseViews();
    SetRun(run);
}

void CAnnouncerDialog::ReplaceMerge(CBaseMerge* merge) {
    CloseViews();
    SetMerge(merge);
}

void CAnnouncerDialog::EnterFullScreen() {
    // Set even when no template is chosen. The window then stays in its parent, and
    // LeaveFullScreen() finds the parent unchanged and skips moving it.
    m_fullScreen = true;
    if (m_settings.resultTemplate == AnnouncerViews::kNone) {
        return;
    }
    SaveSettings();
    setParent(nullptr);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const ZRect& rect = m_monitor.GetRect();
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    // Changing the parent or the window flags hides a widget, so it has to be shown again
    // explicitly.
    show();
    m_list->SetFullScreen(true);
}

void CAnnouncerDialog::LeaveFullScreen(QWidget* home) {
    if (!m_fullScreen) {
        return;
    }
    m_fullScreen = false;
    if (parentWidget() != home) {
        setParent(home);
        setWindowFlags(Qt::Widget);
    }
    hide();
    m_list->SetFullScreen(false);
}

void CAnnouncerDialog::OnKey(uint32_t key) {
    // The list gets every key first, Escape included; only then is leaving full screen requested.
    m_list->OnKey(key);
    if (key == kKeyEscape) {
        OnOK();
    }
}

void CAnnouncerDialog::OnOK() {
    if (m_fullScreen && m_leaveFullScreen) {
        // Posted: the windows are moved back once this event is done with.
        QTimer::singleShot(0, this, [this] { m_leaveFullScreen(); });
    }
}

void CAnnouncerDialog::ShowExitMenu(ZPoint point) {
    if (!m_fullScreen) {
        return;
    }
    const std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kExitFullScreen, CLanguages::CurrentText("lgMenu_Exit_Fullscreen"))};
    // Closing the menu without choosing its entry leaves full screen on.
    if (ZServices::MenuRunner().TrackPopupMenu(this, items, point) == kExitFullScreen) {
        OnCancel();
    }
}

bool CAnnouncerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        // Swallowed only in full screen. In a window the list still receives the release, and the
        // handler above does nothing there, as both OnOK() and ShowExitMenu() test the mode.
        return m_fullScreen;
    }
    // In full screen the right button's release opens the exit menu instead, so the font and
    // column menu is kept to the embedded window.
    if (event->type() == QEvent::ContextMenu && !m_fullScreen) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return CZelDialog::eventFilter(watched, event);
}

void CAnnouncerDialog::mouseReleaseEvent(QMouseEvent* event) {
    // Screen coordinates, so an event passed on from the list's viewport puts the menu in the
    // right place without mapping.
    const QPoint at = event->globalPosition().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnOK();
    } else if (event->button() == Qt::RightButton) {
        ShowExitMenu({at.x(), at.y()});
    }
}

void CAnnouncerDialog::contextMenuEvent(QContextMenuEvent* event) {
    if (m_fullScreen) {
        return;
    }
    const std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kChangeFont, CLanguages::CurrentText("lgCombo_Change_Font")),
        ZMenuItem::Command(kChooseColumns,
                           CLanguages::CurrentText("lgMenu_Change_Column_Settings"))};
    const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(
        this, items, {event->globalPos().x(), event->globalPos().y()});
    if (command == kChangeFont) {
        ShowFontDialog();
    } else if (command == kChooseColumns) {
        ShowColumnMenu();
    }
}

void CAnnouncerDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    LayOut();
}

void CAnnouncerDialog::LayOut() {
    const int cx = width();
    const int cy = height();
    // Each board is as high as its line: the full one above, the compact one below.
    const int top = CRMResultInfoItem::kFullHeight;
    const int bottom = CRMResultInfoItem::kCompactHeight;
    m_topBox->setGeometry(0, 0, cx, top);
    // The limits at 0 matter in a low window. With boards of, say, 60 and 30 in a height of 80,
    // the lower board starts at 50, overlapping the upper one, and the list gets height 0 rather
    // than -10.
    m_bottomBox->setGeometry(0, std::max(0, cy - bottom), cx, bottom);
    m_list->setGeometry(0, top, cx, std::max(0, cy - top - bottom));
}
