#include "console/timing/LapchartFormView.h"

#include "console/controls/RMLapchart.h"
#include "core/model/Run.h"

#include <QVBoxLayout>

CLapchartFormView::CLapchartFormView(QWidget* parent)
    : QWidget(parent), m_chart(new CRMLapchart(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart);
}

CLapchartFormView::~CLapchartFormView() = default;

void CLapchartFormView::Init(CRMComm* comm) {
    m_chart->SetComm(comm);
}

void CLapchartFormView::SetRun(CRun* run) {
    m_chart->SetRun(run->GetId());
}

void CLapchartFormView::ClearView() {
    m_chart->CloseRun();
}
