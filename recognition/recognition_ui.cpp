#include "recognition/recognition_ui.h"

namespace ly {

void NotifyRecognitionError(UINT textId, UINT captionId, UINT style) {
    if (IRecognitionUi* ui = GetService<RecognitionUiService>()) ui->NotifyError(textId, captionId, style);
}

void NotifyRecognitionText(const std::string& text, UINT captionId, UINT style) {
    if (IRecognitionUi* ui = GetService<RecognitionUiService>()) ui->NotifyText(text, captionId, style);
}

}  // namespace ly
