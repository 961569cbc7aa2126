#pragma once
// The recognition engine's boxes, recorded instead of shown.
#include <string>
#include <utility>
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
    int AskText(const std::string& text, UINT captionId, UINT style) override {
        NotifyText(text, captionId, style);
        if (answers.empty()) return IDOK;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    bool AskResolution(const std::string& path, int page, int* xDpi, int* yDpi) override {
        resolutions.push_back({*xDpi, *yDpi});
        if (correctedDpi <= 0) return false;
        *xDpi = *yDpi = correctedDpi;
        return true;
    }
    std::vector<UINT> texts, captions, styles;     // text 0: a text the engine made
    std::vector<std::string> shown;                // the texts as shown
    std::vector<int> answers;                      // given to the questions in turn, then IDOK
    std::vector<std::pair<int, int>> resolutions;  // the resolutions offered for correction
    int correctedDpi = 0;                          // what the user enters (0: Cancel)
};

}  // namespace lytest
