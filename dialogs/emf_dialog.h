#pragma once
// The base of the modal dialogs that work on the score of a page view; made only by its
// derived dialogs.
#include "platform/dialog.h"

class CEMFDialog : public CDialog {
protected:
    explicit CEMFDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
};
