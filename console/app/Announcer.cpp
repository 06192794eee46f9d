/*
 * Hands the announcer's window text and page factory name to the base.
 */
#include "console/app/Announcer.h"

CAnnouncer::CAnnouncer(CMainFrame& mainFrame)
    : CConsoleFunctionModule(mainFrame, kWindowText, kPageFactory) {}
