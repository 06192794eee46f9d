/*
 * Only hands the window text and page factory name to the base module.
 */
#include "console/app/ResultMonitor.h"

CResultMonitor::CResultMonitor(CMainFrame& mainFrame)
    : CConsoleFunctionModule(mainFrame, kWindowText, kPageFactory) {}
