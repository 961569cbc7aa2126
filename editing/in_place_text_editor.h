#pragma once
// The in-place editor of a text or a lyric syllable typed on the page. The score editor owns it
// while it is open; its editing comes with the text tools.
class InPlaceTextEditor {
public:
    virtual ~InPlaceTextEditor() = default;
};
