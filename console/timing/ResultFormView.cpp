#include "console/timing/ResultFormView.h"

#include "console/controls/RMRunResultListCtrl.h"
#include "core/model/Run.h"

#include <QVBoxLayout>

CResultFormView::CResultFormView(QWidget* parent)
    : QWidget(parent), m_list(new CRMRunResultListCtrl(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

CResultFormView::~CResultFormView() = default;

void CResultFormView::Init(CMain* module, CRMComm* comm) {
    m_list->SetDataSource(module, comm);
}

void CResultFormView::SetRun(CRun* run) {
    m_list->OpenRun(run->GetId(), false, std::string());
}

void CResultFormView::ClearView() {
    m_list->CloseView();
}
