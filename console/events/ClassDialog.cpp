/*
 * Builds and runs a small modal editor for one class: a name field and a list of images to pick
 * from. The constructor registers the template, OnInitDialog fills the controls and creates the
 * model, and OnOK hands the name and chosen image to that model. One flag, m_add, selects between
 * adding and modifying, for the heading, the initial name and the final model call. A row number
 * in the list is also the image index, both when preselecting and when saving.
 */
#include "console/events/ClassDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/ClassModel.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZResources.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>
#include <utility>

namespace {

constexpr char kImageListClass[] = "CClassImageList";

QIcon ToIcon(const ZBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->IsEmpty()) {
        return {};
    }
    // This QImage only borrows the bitmap's pixels, four bytes each with no row padding. The copy
    // below gives the icon its own data, so it does not depend on the bitmap's lifetime.
    const QImage view(reinterpret_cast<const uchar*>(bitmap->pixels.data()), bitmap->width,
                      bitmap->height, bitmap->width * 4, QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(view.copy()));
}

}  // namespace

// Runs while the base class argument is evaluated, so the control class and the template are
// registered before CZelDialog receives the id. It uses no instance state and repeats for each
// dialog constructed.
unsigned CClassDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kImageListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new QListWidget(parent);
            list->setViewMode(QListView::ListMode);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setIconSize(QSize(16, 16));
            return list;
        });
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Class_Settings", 220,
                                   190, kPictureId, kTitleId, kSubtitleId);
    dialog.controls.push_back(At(-1, Kind::kGroupBox, "lgLabel_General", 6, 40, 208, 124));
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_Name", 14, 54, 50, 10));
    dialog.controls.push_back(At(kNameId, Kind::kEdit, "", 66, 52, 140, 13));
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_Image", 14, 72, 50, 10));
    // The class name must match the one registered above, which is how this custom control becomes
    // a QListWidget.
    dialog.controls.push_back({kImageListId, Kind::kCustom, "",
                               ZDialogTemplate::At(66, 70, 140, 88), 0, kImageListClass});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CClassDialog::CClassDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CClassDialog::~CClassDialog() = default;

int CClassDialog::DoModal() {
    return CZelDialog::DoModal();
}

CUTF8Edit& CClassDialog::NameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

QListWidget& CClassDialog::ImageList() const {
    return *dynamic_cast<QListWidget*>(GetDlgItem(kImageListId));
}

void CClassDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(
        *this, HeaderDialogTemplate::kBandId, kPictureId, kClassPicture, kTitleId,
        CLanguages::CurrentText(m_add ? "lgLabel_Add_a_New_Class" : "lgLabel_Modify_Class"),
        kSubtitleId, "");
    NameEdit().SetWindowTextUtf8(m_add ? std::string() : m_className);
    const int count = m_images != nullptr ? m_images->GetImageCount() : 0;
    const std::string label = CLanguages::CurrentText("lgLabel_Image");
    for (int i = 0; i < count; ++i) {
        char text[160];
        // Captions count from one while rows count from zero: image 0 is captioned with 1.
        std::snprintf(text, sizeof text, "%s %d", label.c_str(), i + 1);
        ImageList().addItem(new QListWidgetItem(ToIcon(m_images->GetImage(i)), text));
    }
    // Without a comm client there is no model, and OnOK then leaves the dialog open.
    if (m_comm != nullptr) {
        m_model = std::make_unique<ClassModel>(*m_comm, m_container);
        const int image = m_model->ImageOf(m_className);
        // An index outside the list, such as 5 with four images, preselects nothing.
        if (image >= 0 && image < count) {
            ImageList().setCurrentRow(image);
        }
    }
    const auto enableOk = [this] {
        if (QWidget* ok = GetDlgItem(IDOK)) {
            ok->setEnabled(ClassModel::CanApply(NameEdit().GetWindowTextUtf8()));
        }
    };
    // The name was set before the signal is connected, so the button's first state needs this
    // direct call.
    enableOk();
    QObject::connect(&NameEdit(), &QLineEdit::textChanged, this, enableOk);
}

void CClassDialog::OnOK() {
    const std::string name = NameEdit().GetWindowTextUtf8();
    if (!ClassModel::CanApply(name) || m_model == nullptr) {
        return;
    }
    const QList<QListWidgetItem*> selected = ImageList().selectedItems();
    // With no row selected, kNoImage is passed on instead of an index.
    const int image = selected.isEmpty() ? ClassModel::kNoImage : ImageList().row(selected.front());
    if (m_add) {
        m_model->AddClass(name, image);
    } else {
        m_model->RenameClass(m_className, name, image);
    }
    CZelDialog::OnOK();
}
