/*
 * Forwards the engine's messages and questions to the installed interface, looked up anew on each
 * call, with a fixed answer when there is none.
 */
#include "recognition/recognition_ui.h"

namespace ly {

void NotifyRecognitionError(UINT textId, UINT captionId, UINT style) {
    if (IRecognitionUi* ui = GetService<RecognitionUiService>()) ui->NotifyError(textId, captionId, style);
}

void NotifyRecognitionText(const std::string& text, UINT captionId, UINT style) {
    if (IRecognitionUi* ui = GetService<RecognitionUiService>()) ui->NotifyText(text, captionId, style);
}

int AskRecognitionText(const std::string& text, UINT captionId, UINT style) {
    IRecognitionUi* ui = GetService<RecognitionUiService>();
    // IDOK lets a run without an interface go on past a failed page.
    return ui ? ui->AskText(text, captionId, style) : IDOK;
}

bool AskRecognitionResolution(const std::string& path, int page, int* xDpi, int* yDpi) {
    IRecognitionUi* ui = GetService<RecognitionUiService>();
    // On false the caller leaves the image's resolution unchanged.
    return ui && ui->AskResolution(path, page, xDpi, yDpi);
}

}  // namespace ly
