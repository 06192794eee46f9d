/*
 * Paints a push button wholly by itself. Event handlers and setters change the members; on a
 * paint, CurrentState gathers them, ButtonLook::Decide turns them into a look, and DrawItem draws
 * that look. The pictures sit in fixed slots, 0 hovered, 1 at rest and 2 disabled, and the look
 * picks one by index. Hover starts only in enterEvent, apart from the override for tests, while
 * several events end it through EndHover.
 */
#include "console/ui/ZelButton.h"

#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZText.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {

constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kButtonText = RGB(0, 0, 0);

COLORREF Resolve(COLORREF color, COLORREF system) {
    return color == kDefaultColor ? system : color;
}

}  // namespace

CZelButton::CZelButton(QWidget* parent) : CUTF8Button(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // In check-box mode a click toggles the state; the owner still hears the click.
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        // Connected in the constructor, this slot runs before those the owner connects later, so
        // the owner's click handler already reads the new state from IsCheckBoxChecked.
        if (m_checkBoxMode) {
            m_checked = !m_checked;
            update();
        }
    });
}

int CZelButton::SetColor(int index, COLORREF color, bool repaint) {
    // A negative index is refused as well, since it would write outside the four colours.
    if (index < 0 || index > 3) {
        return 3;
    }
    m_colors[index] = color;
    if (repaint)
        update();
    return 0;
}

void CZelButton::SetFlat(bool flat) {
    m_flat = flat;
    update();
}

// Sets the latched state that GetChecked returns. It is separate from m_checked, which clicks
// toggle in check-box mode.
void CZelButton::SetChecked(bool latched) {
    m_latched = latched;
    update();
}

CZelPng CZelButton::DisabledPicture(const CZelPng& picture) {
    CZelPng disabled = picture;
    if (disabled.IsEmpty()) {
        return disabled;
    }
    // An opaque picture first gets an alpha channel at 255 throughout, so that the scaling below
    // has a value to work on.
    if (!disabled.HasAlpha()) {
        disabled.AlphaCreate();
        for (int y = 0; y < disabled.GetHeight(); ++y)
            for (int x = 0; x < disabled.GetWidth(); ++x)
                disabled.AlphaSet(x, y, 255);
    }
    for (int y = 0; y < disabled.GetHeight(); ++y) {
        for (int x = 0; x < disabled.GetWidth(); ++x) {
            // The product is computed as int, so it cannot overflow a byte: 255 gives 510 / 5 =
            // 102, and 128 gives 51.
            disabled.AlphaSet(x, y, static_cast<uint8_t>(disabled.AlphaGet(x, y) * 2 / 5));
        }
    }
    return disabled;
}

int CZelButton::SetPngPictures(const CZelPng& hover, const CZelPng* rest) {
    m_pictures[0] = hover;
    m_pictures[2] = DisabledPicture(hover);
    m_pictures[1] = rest ? *rest : CZelPng();
    // A null and an empty rest picture both count as none; CurrentState passes this on so that the
    // look can allow for it.
    m_hasRestPicture = rest && !rest->IsEmpty();
    update();
    return 0;
}

int CZelButton::SetPngImages(int hoverPicture, int restPicture) {
    CZelPng hover;
    hover.LoadResource(hoverPicture);
    CZelPng rest;
    if (restPicture != 0) {
        rest.LoadResource(restPicture);
    }
    return SetPngPictures(hover, restPicture != 0 ? &rest : nullptr);
}

void CZelButton::SetTransparentMode(bool repaint) {
    m_transparent = true;
    if (repaint)
        update();
}

void CZelButton::SetTooltipText(const std::string& text, bool activate) {
    // The text is kept even when not activated, so a later ActivateTooltip(true) can show it.
    m_tooltip = text;
    ActivateTooltip(activate);
}

void CZelButton::ActivateTooltip(bool activate) {
    setToolTip(activate ? ZText::ToQ(m_tooltip) : QString());
}

ButtonLook::State CZelButton::CurrentState() const {
    ButtonLook::State state;
    state.flat = m_flat;
    state.drawBorder = m_drawBorder;
    // An override of -1 means none, and the real mouse-down state is used.
    state.selected = m_selectedOverride >= 0 ? m_selectedOverride == 1 : isDown();
    state.latched = m_latched;
    state.checkBoxMode = m_checkBoxMode;
    state.checked = m_checked;
    state.hover = m_hover;
    // A forced state counts as an active application, so pictures of it can be made while no
    // window is active.
    state.applicationActive = QApplication::activeWindow() != nullptr || m_stateForced;
    state.disabled = !isEnabled();
    state.defaultButton = isDefault();
    state.transparent = m_transparent;
    state.hasSecondImage = m_hasRestPicture;
    std::copy(m_colors.begin(), m_colors.end(), state.colors);
    return state;
}

ButtonLook::Look CZelButton::CurrentLook() const {
    return ButtonLook::Decide(CurrentState());
}

// Paints from back to front: frame, background, border, picture, caption, default frame. Later
// steps draw over earlier ones, so their order matters.
void CZelButton::DrawItem(ZDC& dc, const ZRect& item) {
    const ButtonLook::Look look = CurrentLook();
    ZRect rect = item;
    dc.SetBkMode(TRANSPARENT);
    if (look.blackFrame) {
        dc.FrameRect(rect, RGB(0, 0, 0));
        // Shrinking by one pixel on each side keeps the fill and the border off the black frame.
        if (look.shrink)
            rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
    if (look.fillBackground) {
        dc.FillSolidRect(rect, Resolve(look.background, kFace));
    }
    if (look.border == ButtonLook::Border::kSunken) {
        dc.Draw3dRect({rect.left, rect.top, rect.right + 1, rect.bottom + 1}, kShadow, kHighlight);
    } else if (look.border == ButtonLook::Border::kRaised) {
        dc.Draw3dRect(rect, kHighlight, kShadow);
    }
    const std::string caption = GetWindowTextUtf8();
    ZRect captionRect = rect;
    const CZelPng& picture = m_pictures[look.imageIndex];
    if (!picture.IsEmpty()) {
        // A picture alone is centred: 16 pixels wide in 100 gives an offset of 42. Beside a
        // caption it stands 3 pixels from the left.
        int x =
            caption.empty() ? rect.left + (rect.Width() - picture.GetWidth()) / 2 : item.left + 3;
        int y = rect.top + (rect.Height() - picture.GetHeight()) / 2;
        // The caption is centred in the space right of the picture, not in the whole button.
        if (!caption.empty())
            captionRect.left += picture.GetWidth() + 3;
        picture.Draw(dc, x + look.shift.x, y + look.shift.y);
    }
    if (!caption.empty()) {
        captionRect = {captionRect.left + look.shift.x, captionRect.top + look.shift.y,
                       captionRect.right + look.shift.x, captionRect.bottom + look.shift.y};
        ZRect measured = captionRect;
        // DT_CALCRECT only measures and changes the rectangle it is given, hence the copy. Text of
        // 40 by 14 in 100 by 24 gets dx 30 and dy 5.
        dc.DrawText(caption, measured, DT_CALCRECT | DT_CENTER);
        const int dx = (captionRect.Width() - measured.Width()) / 2;
        const int dy = (captionRect.Height() - measured.Height()) / 2;
        ZRect centred{captionRect.left + dx, captionRect.top + dy,
                      captionRect.left + dx + measured.Width(),
                      captionRect.top + dy + measured.Height()};
        // The light copy goes one pixel down and right and must be drawn first, so that the grey
        // text lies on top of it.
        if (look.embossedText) {
            ZRect lower{centred.left + 1, centred.top + 1, centred.right + 1, centred.bottom + 1};
            dc.SetTextColor(kHighlight);
            dc.DrawText(caption, lower, DT_CENTER);
            dc.SetTextColor(kShadow);
        } else {
            dc.SetTextColor(Resolve(look.textColor, kButtonText));
        }
        dc.DrawText(caption, centred, DT_CENTER);
    }
    if (look.defaultFrame) {
        dc.Draw3dRect(rect, look.defaultFrameTopLeft, look.defaultFrameBottomRight);
        dc.FrameRect({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1},
                     look.defaultFrameInner);
    }
}

void CZelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Declared after the painter, the context is destroyed before it and never outlives what it
    // draws with.
    ZQtDC dc(&painter);
    DrawItem(dc, {0, 0, width(), height()});
}

void CZelButton::enterEvent(QEnterEvent* event) {
    CUTF8Button::enterEvent(event);
    // While no window of the application is active, the pointer passing over does not light the
    // button.
    if (QApplication::activeWindow() != nullptr) {
        m_hover = true;
        update();
    }
}

void CZelButton::leaveEvent(QEvent* event) {
    CUTF8Button::leaveEvent(event);
    EndHover();
}

void CZelButton::focusOutEvent(QFocusEvent* event) {
    CUTF8Button::focusOutEvent(event);
    // Ends hover even if the pointer is still over the button; it returns only when the pointer
    // enters again.
    EndHover();
}

void CZelButton::changeEvent(QEvent* event) {
    CUTF8Button::changeEvent(event);
    // Both events also arrive on activation and on enabling, so the new state is tested too.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled())) {
        EndHover();
    }
}

void CZelButton::EndHover() {
    if (m_hover) {
        m_hover = false;
        update();
    }
}
