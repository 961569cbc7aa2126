#pragma once
// The recognition engine's boxes, recorded instead of shown.
#include <string>
#include <vector>

#include "platform/stringtable.h"
#include "recognition/recognition_ui.h"

namespace lytest {

class RecordingUi : public ly::IRecognitionUi {
public:
    void NotifyError(UINT textId, UINT captionId, UINT style) override {
        texts.push_back(textId);
        captions.push_back(captionId);
        styles.push_back(style);
        shown.push_back(ly::LoadStringById(textId).value_or(""));
    }
    void NotifyText(const std::string& text, UINT captionId, UINT style) override {
        texts.push_back(0);
        captions.push_back(captionId);
        styles.push_back(style);
        shown.push_back(text);
    }
    std::vector<UINT> texts, captions, styles;  // text 0: a text the engine made
    std::vector<std::string> shown;             // the texts as shown
};

}  // namespace lytest
