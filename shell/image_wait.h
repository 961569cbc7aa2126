#pragma once
// The wait state of a long image command: the wait cursor and "Please Wait..." in the first
// pane of the main window's status bar while it lasts, "Ready" after it.
class CImageWait {
public:
    CImageWait();
    ~CImageWait();
    CImageWait(const CImageWait&) = delete;
    CImageWait& operator=(const CImageWait&) = delete;
};

// Writes TEXT into pane PANE of the main window's status bar (nothing without one).
void SetMainStatusPane(int pane, const char* text);
