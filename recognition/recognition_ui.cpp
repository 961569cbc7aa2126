#include "recognition/recognition_ui.h"

namespace ly {

void NotifyRecognitionError(UINT textId, UINT captionId, UINT style) {
    if (IRecognitionUi* ui = GetService<RecognitionUiService>()) ui->NotifyError(textId, captionId, style);
}

}  // namespace ly
