/*
 * Shows the launchpad window: a banner, a strip for connecting to a server and the tiles that
 * start console functions. OnInitDialog builds the two child dialogs from top to bottom, since the
 * tiles' position depends on the strip's height. The connection callbacks pass news on to these
 * children and keep m_connected, which decides whether paintEvent draws the watermark. Closing
 * never ends the window directly but asks the kernel to shut down.
 */
#include "console/app/MainDialog.h"

#include "console/app/ConnectServerDialog.h"
#include "console/app/PresetTiles.h"
#include "console/app/SelectPresetDialog.h"
#include "core/kernel/KernelObserver.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZResources.h"

#include <QCloseEvent>
#include <QFile>
#include <QPainter>

#include <utility>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// The banner is a picture of the launchpad's own, apart from the console's numbered pictures.
void LoadBanner(CZelPng& banner) {
    QFile file(QStringLiteral(":/launchpad/%1.png").arg(CMainDialog::kBannerPicture));
    // If the picture cannot be opened the banner stays empty, and paintEvent leaves a plain white
    // band.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        banner.ReadFromMemory(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
}

}  // namespace

// Static because it runs while the base class is being constructed, before this object's members
// exist: the template has to be registered before CZelDialog gets its id.
unsigned CMainDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 451, 287);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CMainDialog::CMainDialog(CKernelObserver& kernel, Setup setup, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_kernel(kernel), m_setup(std::move(setup)) {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

CMainDialog::~CMainDialog() = default;

void CMainDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    m_watermark.LoadResource(kWatermark);
    m_connect = new CConnectServerDialog(m_kernel, m_setup.port, m_setup.ownProduct,
                                         m_setup.ownComputer, this);
    // Centres the strip: in a window 800 wide, a strip 300 wide starts at (800 - 300) / 2 = 250.
    m_connect->move((width() - m_connect->width()) / 2, kStripTop);
    m_connect->InitDialog();
    m_connect->show();
    m_presetTop = kStripTop + m_connect->height();

    m_chooser = new CSelectPresetDialog(m_setup.presets, m_setup.program, m_setup.port, this);
    m_chooser->move(0, m_presetTop);
    m_chooser->InitDialog();
    m_chooser->show();

    // The height grows with the number of presets. The chooser must exist by now, because this
    // resize reaches it through resizeEvent.
    resize(width(), PresetTiles::WindowHeight(m_presetTop, static_cast<int>(m_setup.presets.size())));
    SetWindowTextUtf8("Launchpad " + m_setup.productName);
    LoadBanner(m_banner);
}

void CMainDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    // A resize can arrive before OnInitDialog has made the chooser. Afterwards the chooser fills
    // what lies below m_presetTop: a window 600 high with the tiles at 163 leaves it 437.
    if (m_chooser != nullptr) {
        m_chooser->resize(width(), height() - m_presetTop);
    }
}

void CMainDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    dc.FillSolidRect({0, 0, width(), kBannerHeight}, kWhite);
    m_banner.Draw(dc, 0, 0);
    // A window wider than the banner carries its last column on to the right edge, so the band
    // runs across the whole window.
    const int bannerWidth = m_banner.GetWidth();
    if (!m_banner.IsEmpty() && width() > bannerWidth) {
        const int bannerHeight = m_banner.GetHeight();
        // With a banner 700 wide in a window 900 wide, this takes column 699 to 700, and the
        // drawing below stretches it over 700 to 900; right edges are exclusive.
        const ZBitmap edge = m_banner.Render(bannerWidth, bannerHeight,
                                             {bannerWidth - 1, 0, bannerWidth, bannerHeight});
        ZDC& surface = dc;
        surface.DrawBitmap(edge, ZRect{bannerWidth, 0, width(), bannerHeight},
                           ZRect{0, 0, 1, bannerHeight});
    }
    if (!m_connected) {
        m_watermark.Draw(dc, 0, kWatermarkTop, width(), height());
    }
}

void CMainDialog::OnServerConnected(const Server& server) {
    if (m_connect != nullptr) {
        m_connect->OnConnected(server);
    }
    if (m_chooser != nullptr) {
        m_chooser->SetServer(server.host);
    }
    m_connected = true;
    // The repaint makes the watermark go, since paintEvent reads the flag just set.
    update();
}

void CMainDialog::OnServerDisconnected(const Server&) {
    // The window may be hidden at this point; it comes back so that the operator can connect
    // again.
    show();
    if (m_connect != nullptr) {
        m_connect->OnConnectionLost();
    }
    if (m_chooser != nullptr) {
        m_chooser->ClearServer();
    }
    m_connected = false;
    update();
}

void CMainDialog::OnConnectionFailed(uint32_t, const std::string& reason) {
    if (m_connect != nullptr) {
        // Only the strip hears of a failed attempt; m_connected and the tiles keep their state.
        m_connect->OnConnectionLost(reason);
    }
}

void CMainDialog::OnKernelFound(const CKernelInfo& info) {
    if (m_connect != nullptr) {
        m_connect->OnKernelInfo(info);
    }
}

void CMainDialog::OnCancel() {
    m_kernel.RequestShutdown(false);
}

void CMainDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window on its own; the kernel carries out the
    // shutdown.
    event->ignore();
    m_kernel.RequestShutdown(false);
}
