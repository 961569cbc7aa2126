#pragma once
// The application object: the profile under "Halvorn", the recent-file list, the main frame and
// the files a later start hands over. Start-up and its other steps come with the application's
// own part; this is its first form.
#include "platform/winapp.h"

class CMainFrame;

class CLyrano4App : public CWinApp {
public:
    CLyrano4App();
    BOOL InitInstance() override;
    int ExitInstance() override;
    CMainFrame* MainFrame() const;
};
