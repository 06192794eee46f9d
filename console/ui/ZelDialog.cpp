/*
 * Builds dialogs from registered templates and runs them with Windows-style ids and results on top
 * of QDialog. The constructor creates a widget for each template control and tags it with its id,
 * by which GetDlgItem and the translation pass later find it. The first showing runs OnInitDialog
 * once, which translates the template's texts. DoModal keeps the running dialogs on one shared
 * stack, so CancelAllModalDialogs can end them from the newest to the oldest. Window positions go
 * to and from the current profile.
 */
#include "console/ui/ZelDialog.h"

#include "console/ui/DialogPlacement.h"
#include "console/ui/DialogTextTranslator.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8ListBox.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"
#include "core/foundation/SystemFunctions.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZDialogUnits.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZText.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVariant>

#include <algorithm>
#include <map>

namespace {

// The Qt property that holds a control's id. A widget without it reads as 0, so 0 serves as "no
// id" throughout.
constexpr const char* kControlIdProperty = "tramoxControlId";

std::vector<CZelDialog*>& Stack() {
    // A local static is built on first use, so the stack exists whenever a dialog first needs it.
    static std::vector<CZelDialog*> stack;
    return stack;
}

std::string Translate(const std::string& key) {
    return CLanguages::CurrentText(key);
}

// Must test the same widget types in the same order as SetControlText; otherwise translation would
// read a text from one place and write it to another.
std::string ControlText(const QWidget* control) {
    if (const auto* label = dynamic_cast<const QLabel*>(control))
        return ZText::FromQ(label->text());
    if (const auto* button = dynamic_cast<const QAbstractButton*>(control)) {
        return ZText::FromQ(button->text());
    }
    if (const auto* group = dynamic_cast<const QGroupBox*>(control))
        return ZText::FromQ(group->title());
    if (const auto* edit = dynamic_cast<const QLineEdit*>(control))
        return ZText::FromQ(edit->text());
    return ZText::FromQ(control->windowTitle());
}

void SetControlText(QWidget* control, const std::string& text) {
    const QString shown = ZText::ToQ(text);
    if (auto* label = dynamic_cast<QLabel*>(control)) {
        label->setText(shown);
    } else if (auto* button = dynamic_cast<QAbstractButton*>(control)) {
        button->setText(shown);
    } else if (auto* group = dynamic_cast<QGroupBox*>(control)) {
        group->setTitle(shown);
    } else if (auto* edit = dynamic_cast<QLineEdit*>(control)) {
        edit->setText(shown);
    } else {
        control->setWindowTitle(shown);
    }
}

// The table starts with CZelStatic on first use; RegisterControlClass adds further classes or
// replaces one of the same name.
std::map<std::string, CZelDialog::ControlFactory>& ControlClasses() {
    static std::map<std::string, CZelDialog::ControlFactory> classes{
        {"CZelStatic",
         [](const ZDialogTemplate::Control& control, QWidget* parent) -> QWidget* {
             auto* label = new CZelStatic(parent);
             label->SetWindowTextUtf8(control.text);
             return label;
         }},
    };
    return classes;
}

QWidget* CreateControl(const ZDialogTemplate::Control& control, QWidget* parent) {
    const QString text = ZText::ToQ(control.text);
    switch (control.kind) {
        case ZDialogTemplate::Kind::kButton:
        case ZDialogTemplate::Kind::kDefaultButton: {
            auto* button = new CUTF8Button(parent);
            button->setText(text);
            button->setDefault(control.kind == ZDialogTemplate::Kind::kDefaultButton);
            return button;
        }
        case ZDialogTemplate::Kind::kCheckBox:
            return new QCheckBox(text, parent);
        case ZDialogTemplate::Kind::kRadioButton:
            return new QRadioButton(text, parent);
        case ZDialogTemplate::Kind::kGroupBox:
            return new QGroupBox(text, parent);
        case ZDialogTemplate::Kind::kEdit: {
            auto* edit = new CUTF8Edit(parent);
            edit->setText(text);
            if (control.style & ES_PASSWORD)
                edit->setEchoMode(QLineEdit::Password);
            return edit;
        }
        case ZDialogTemplate::Kind::kComboBox:
            return new CUTF8ComboBox(parent);
        case ZDialogTemplate::Kind::kListBox:
            return new CUTF8ListBox(parent);
        case ZDialogTemplate::Kind::kCustom: {
            const auto found = ControlClasses().find(control.className);
            if (found != ControlClasses().end())
                return found->second(control, parent);
            // An unregistered class falls through to the plain label at the end, so the dialog
            // still opens with the control's text in its place.
            DebugPrint("dialog control class %s not registered\r\n", control.className.c_str());
            break;
        }
        case ZDialogTemplate::Kind::kStatic:
            // An etched static is a separator line: it becomes a frame and its text is not used.
            if (control.style & SS_ETCHEDHORZ) {
                auto* line = new QFrame(parent);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                return line;
            }
            break;
        case ZDialogTemplate::Kind::kLink:
            break;
    }
    auto* label = new CUTF8Static(parent);
    label->setText(text);
    // Link texts are shown as rich text so that their markup works; in the others a character such
    // as < appears as written.
    label->setTextFormat(control.kind == ZDialogTemplate::Kind::kLink ? Qt::RichText
                                                                      : Qt::PlainText);
    return label;
}

ZRect ToZRect(const QRect& rect) {
    // QRect::right() is one less than left plus width, whereas ZRect's edges are exclusive here:
    // left 10 and width 100 give right 110, not 109.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace

CZelDialog::CZelDialog(unsigned templateId, QWidget* parent)
    : CUTF8Dialog(parent), m_templateId(templateId) {
    CreateTemplateControls();
}

CZelDialog::~CZelDialog() {
    // A dialog destroyed in its own modal loop must not stay on the stack.
    auto& stack = Stack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

void CZelDialog::CreateTemplateControls() {
    const ZDialogTemplate* dialog =
        ZResources::Instance().GetDialog(static_cast<int>(m_templateId));
    // An unknown template id leaves a dialog without controls or caption.
    if (!dialog) {
        return;
    }
    const ZDialogUnits units(ZFontSpec::Points(dialog->fontFace, dialog->fontPoints));
    // The template's size is used without its position. The units depend on the template's font,
    // so the same numbers give other pixel sizes with another font.
    const ZRect size = units.ToPixels({0, 0, dialog->rect.Width(), dialog->rect.Height()});
    resize(size.Width(), size.Height());
    setWindowTitle(ZText::ToQ(dialog->caption));
    for (const ZDialogTemplate::Control& control : dialog->controls) {
        QWidget* widget = CreateControl(control, this);
        const ZRect rect = units.ToPixels(control.rect);
        widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        SetControlId(widget, control.id);
        // As in any dialog, the OK and Cancel buttons end it through OnOK and OnCancel.
        if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
            if (control.id == IDOK)
                connect(button, &QAbstractButton::clicked, this, &CZelDialog::accept);
            else if (control.id == IDCANCEL)
                connect(button, &QAbstractButton::clicked, this, &CZelDialog::reject);
        }
    }
}

void CZelDialog::RegisterControlClass(const std::string& className, ControlFactory factory) {
    // Register a class before constructing a dialog that uses it, since the constructor already
    // creates the controls.
    ControlClasses()[className] = std::move(factory);
}

void CZelDialog::SetControlId(QWidget* control, int id) {
    control->setProperty(kControlIdProperty, id);
}

int CZelDialog::GetControlId(const QWidget* control) {
    return control->property(kControlIdProperty).toInt();
}

QWidget* CZelDialog::GetDlgItem(int id) const {
    for (QObject* child : children()) {
        auto* widget = dynamic_cast<QWidget*>(child);
        // Searches direct children and returns the first match. Id 0 is refused because untagged
        // widgets read as 0; labels sharing -1 cannot be told apart this way.
        if (widget && id != 0 && GetControlId(widget) == id) {
            return widget;
        }
    }
    return nullptr;
}

int CZelDialog::DoModal() {
    auto& stack = Stack();
    stack.push_back(this);
    const int result = exec();
    // Looked up again instead of popped, because the destructor may have removed the entry during
    // exec().
    const auto found = std::find(stack.begin(), stack.end(), this);
    if (found != stack.end()) {
        stack.erase(found);
    }
    // QDialog reports Rejected when it is closed without a result; mapping it to IDCANCEL gives
    // callers one value to test for cancelling.
    return result == QDialog::Rejected ? IDCANCEL : result;
}

void CZelDialog::EndDialog(int result) {
    QDialog::done(result);
}

void CZelDialog::CancelAllModalDialogs() {
    // The dialogs leave the stack themselves when their DoModal returns.
    const std::vector<CZelDialog*> stack = Stack();
    for (auto dialog = stack.rbegin(); dialog != stack.rend(); ++dialog) {
        (*dialog)->OnCancel();
        (*dialog)->EndDialog(IDCANCEL);
    }
}

const std::vector<CZelDialog*>& CZelDialog::ModalStack() {
    return Stack();
}

bool CZelDialog::ApplyChanges() {
    return true;
}

void CZelDialog::InitDialog() {
    if (!m_initialised) {
        // Set before the call, so a showing triggered from within OnInitDialog cannot start it
        // again. Hiding and reshowing the dialog does not repeat it either.
        m_initialised = true;
        OnInitDialog();
    }
}

void CZelDialog::showEvent(QShowEvent* event) {
    // Runs here and not in the constructor, where a virtual call would not reach a derived
    // OnInitDialog.
    InitDialog();
    CUTF8Dialog::showEvent(event);
}

// Overrides call this version first, as CZelColumnDialog does, so the template's texts are
// translated before they add lines of their own.
void CZelDialog::OnInitDialog() {
    SetUserData(static_cast<intptr_t>(m_templateId));
    TranslateDialogTexts();
}

void CZelDialog::OnOK() {
    EndDialog(IDOK);
}

void CZelDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CZelDialog::accept() {
    // Qt's own ways of closing, such as Escape for reject(), thus reach the overridable handlers.
    // An OnOK or OnCancel override must finish through EndDialog or the base version; calling
    // accept() or reject() from it would recurse.
    OnOK();
}

void CZelDialog::reject() {
    OnCancel();
}

void CZelDialog::TranslateDialogTexts() {
    SetWindowTextUtf8(DialogTextTranslator::TranslateCaption(GetWindowTextUtf8(), Translate));
    for (QObject* child : children()) {
        auto* control = dynamic_cast<QWidget*>(child);
        // Skips children without an id, such as widgets a dialog added itself without tagging
        // them. Template labels with id -1 are still translated.
        if (!control || GetControlId(control) == 0) {
            continue;
        }
        const std::string text = ControlText(control);
        const std::string translated = DialogTextTranslator::TranslateControlText(text, Translate);
        if (translated != text) {
            SetControlText(control, translated);
        }
    }
}

void CZelDialog::LoadWindowPlacement(const std::string& name, bool keepSize) {
    ZProfile* profile = ZProfile::Current();
    if (!profile) {
        DebugPrint("placement of %s not loaded: no profile\r\n", name.c_str());
        return;
    }
    const QScreen* shown = screen();
    // Without a screen the visible area is computed from an empty rectangle.
    const ZRect visible =
        DialogPlacement::VisibleArea(shown ? ToZRect(shown->availableGeometry()) : ZRect{});
    const auto decision =
        DialogPlacement::Load(*profile, name, keepSize, ToZRect(geometry()), visible);
    const ZRect& rect = decision.rect;
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    if (decision.centreOnParent) {
        const QRect around = parentWidget() ? parentWidget()->window()->geometry()
                                            : (shown ? shown->availableGeometry() : QRect());
        // Comes after setGeometry because it needs the loaded size. A 400 by 300 dialog over a
        // parent window of 800 by 600 at (100, 100) has centre (499, 399) and moves to (299, 249).
        move(around.center() - QPoint(width() / 2, height() / 2));
    }
    // Packs the size as WM_SIZE expects, width in the low 16 bits and height in the next 16: 400
    // by 300 becomes 0x012C0190.
    PostMessage(WM_SIZE, SIZE_RESTORED,
                static_cast<uint64_t>(width() & 0xFFFF) | static_cast<uint64_t>(height() & 0xFFFF)
                                                              << 16);
}

void CZelDialog::SaveWindowPlacement(const std::string& name) {
    ZProfile* profile = ZProfile::Current();
    if (!profile) {
        DebugPrint("placement of %s not saved: no profile\r\n", name.c_str());
        return;
    }
    // For a maximised or minimised window the restored geometry is saved, so the next opening gets
    // the normal size; if Qt has none, the current geometry is used.
    const QRect normal = (isMaximized() || isMinimized()) && !normalGeometry().isEmpty()
                             ? normalGeometry()
                             : geometry();
    DialogPlacement::Save(*profile, name, ToZRect(normal));
}
