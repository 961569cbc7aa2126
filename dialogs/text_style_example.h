#pragma once
// The example area of the "Text style" dialog: a sample text (or, without one, the style's name)
// drawn at the top left on white with the style's font and colour; empty without a style.
#include <string>

#include "platform/controls.h"
#include "score/textstyle.h"

class CTextStyleExample : public CStatic {
public:
    // STYLE is shown until the next call (null: nothing); the picture is drawn again.
    void Show(const tagETextStyle* style, const std::string& sample);

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    bool m_bShown = false;
    tagETextStyle m_style{};
    std::string m_sample;
};
