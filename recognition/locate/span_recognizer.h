#pragma once
// The slurs, ties, hairpins, tuplets and endings of a page: found stave by stave on the page as it
// was before recognised symbols were erased, and emitted with the page. The span stage fills this
// in; until then it finds nothing.
class CLocContainer;
class CScoreBuilder;

class CSpanRecognizer {
public:
    explicit CSpanRecognizer(CLocContainer* container) : container_(container) {}
    CSpanRecognizer(const CSpanRecognizer&) = delete;
    CSpanRecognizer& operator=(const CSpanRecognizer&) = delete;

    // Searches every stave of the page.
    void Recognize() {}
    void EmitAll(CScoreBuilder& /*builder*/, int /*slot*/) {}
    // Forgets what the page found.
    void Clear() {}
    CLocContainer* Container() const { return container_; }

private:
    CLocContainer* container_;
};
