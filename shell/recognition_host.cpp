// The recognition engine as the program runs it: its boxes and questions are asked on the
// user-interface thread for the worker that waits.
#include "dialogs/image_resolution_dialog.h"
#include "platform/cstring.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "recognition/recognition_ui.h"
#include "recognition/run/recog_driver.h"
#include "shell/lyrano_app.h"

namespace {

// An id of 0 gives an empty text without touching the string table.
std::string Caption(UINT id) {
    std::string text;
    if (id) ly::LoadString(id, text);
    return text;
}

// The captures are by reference, which holds only because the calling thread waits for the answer.
// A caption id of 0 passes a null title, for which MessageBox shows its own default.
int Box(const std::string& text, UINT captionId, UINT style) {
    return ly::CallOnUiThread([&] {
        CWnd* main = AfxGetMainWnd();
        const std::string caption = Caption(captionId);
        return ::MessageBox(main ? main->GetSafeHwnd() : nullptr, text.c_str(),
                            captionId ? caption.c_str() : nullptr, style);
    });
}

class RecognitionUi : public ly::IRecognitionUi {
public:
    void NotifyError(UINT textId, UINT captionId, UINT style) override {
        std::string text;
        ly::LoadString(textId, text);
        Box(text, captionId, style);
    }
    void NotifyText(const std::string& text, UINT captionId, UINT style) override {
        Box(text, captionId, style);
    }
    int AskText(const std::string& text, UINT captionId, UINT style) override {
        return Box(text, captionId, style);
    }
    // The two resolutions go both ways: the caller's values fill the dialog, and the edited ones
    // are written back only on OK. After any other answer they are unchanged and the result is
    // false, so both pointers must be valid on entry.
    bool AskResolution(const std::string& path, int page, int* xDpi, int* yDpi) override {
        return ly::CallOnUiThread([&] {
            CDlgImgRes dialog(AfxGetMainWnd());
            dialog.m_strFile = path.c_str();
            dialog.m_nPage = page;
            dialog.m_nXResolution = *xDpi;
            dialog.m_nYResolution = *yDpi;
            if (dialog.DoModal() != IDOK) return false;
            *xDpi = dialog.m_nXResolution;
            *yDpi = dialog.m_nYResolution;
            return true;
        });
    }
};

// Has static lifetime because its address is handed out as a service and must stay valid for as
// long as the program runs.
RecognitionUi g_ui;

}  // namespace

void CLyrano4App::InstallRecognition() {
    ly::SetService<ly::RecognitionUiService>(&g_ui);
    ly::SetService<ly::RecognitionEngineService>(&ly::RecognitionEngine());
}
