/*
 * Builds both bases on one object: Qt gets the parent, ZWnd this widget.
 */
#include "console/controls/RMBaseChart.h"

CRMBaseChart::CRMBaseChart(QWidget* parent) : QAbstractScrollArea(parent), ZWnd(this) {}

CRMBaseChart::~CRMBaseChart() = default;
