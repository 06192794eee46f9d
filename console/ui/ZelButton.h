#pragma once

#include "console/ui/ButtonLook.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelPng.h"

#include <array>
#include <string>

class ZDC;

// The console's owner-drawn push button: hover, flat look, four colours, PNG pictures with a
// derived disabled picture, a latched state, a check-box mode, a transparent mode and a tooltip.
// ButtonLook decides how each state looks; the button paints it.
class CZelButton : public CUTF8Button {
public:
    explicit CZelButton(QWidget* parent = nullptr);

    // Colour 0 background and 1 text while hovered or pressed, 2 and 3 otherwise
    // (kDefaultColor: the system's). Returns 3 for an index above 3 (nothing changed), else 0.
    int SetColor(int index, COLORREF color, bool repaint = true);
    void SetFlat(bool flat);
    void SetChecked(bool latched);
    bool GetChecked() const { return m_latched; }
    void SetCheckBoxMode(bool on) { m_checkBoxMode = on; }
    bool IsCheckBoxChecked() const { return m_checked; }
    void SetDrawBorder(bool on) { m_drawBorder = on; }
    // The hovered (and pressed) picture and the at-rest one (0: none); the disabled picture is
    // the hovered one at 40 % of its alpha. Returns 0.
    int SetPngImages(int hoverPicture, int restPicture);
    int SetPngPictures(const CZelPng& hover, const CZelPng* rest);
    void SetTransparentMode(bool repaint = true);
    void SetTooltipText(const std::string& text, bool activate = true);
    void ActivateTooltip(bool activate);

    // The look of the current state (as the next paint draws it).
    ButtonLook::Look CurrentLook() const;
    const CZelPng& Picture(int index) const { return m_pictures[index]; }
    // Paints the button in its current state into the rectangle.
    void DrawItem(ZDC& dc, const ZRect& rect);

    // Overrides of the hover and mouse-down state, for pictures of every state.
    void SetHoverForTest(bool hover) {
        m_hover = hover;
        m_stateForced = true;
    }
    void SetSelectedForTest(bool selected) {
        m_selectedOverride = selected ? 1 : 0;
        m_stateForced = true;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void EndHover();
    ButtonLook::State CurrentState() const;
    static CZelPng DisabledPicture(const CZelPng& picture);

    bool m_flat = true;
    bool m_transparent = false;
    bool m_hover = false;
    bool m_latched = false;
    bool m_drawBorder = true;
    bool m_checkBoxMode = false;
    bool m_checked = false;
    int m_selectedOverride = -1;
    bool m_stateForced = false;
    std::array<COLORREF, 4> m_colors{kDefaultColor, kDefaultColor, kDefaultColor, kDefaultColor};
    std::array<CZelPng, 3> m_pictures;
    bool m_hasRestPicture = false;
    std::string m_tooltip;
};
