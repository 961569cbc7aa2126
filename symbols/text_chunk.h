#pragma once
// A free text in a score: a block of lines in one of the score's text styles, hanging down from
// its placement word.
#include <cstdint>
#include <vector>

#include "score/symbol_seams.h"
#include "score/textblock.h"
#include "symbols/marks.h"

class CDC;

class CTextChunk : public CMeasureSimplePosChunk, public ly::ITextMark {
public:
    static constexpr int kTool = 16529;                 // "Text"
    static constexpr std::int32_t kChangeName = 44126;  // "Change text"
    static constexpr std::int32_t kDeleteName = 44127;  // "Delete text"

    explicit CTextChunk(std::uint32_t id);

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    // Nothing while the text is edited in place.
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Records the text (so that undo restores it), then the deletion.
    bool Delete(CEditTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kTool; }
    // From the mark's x to its measured width right of it, from the placement down by the
    // measured height.
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    // The copy takes the target score's style that OPTIONS map the text's style to (an empty
    // text when none is mapped); without options the style stays.
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;

    const TextBlock& GetTextBlock() const { return block_; }
    // A copy of the block.
    TextBlock GetTextStyle() const { return block_; }
    // With a transaction one undo step "Change text", without one the block is copied directly.
    using CMeasureChunk::SetText;
    void SetText(CEditTransaction* transaction, const TextBlock& block);
    // Stores lines and style (the operations' setter).
    void StoreTextBlock(const TextBlock& block) { block_ = block; }
    void SetStyle(CEditTransaction* transaction, std::int32_t style);
    // The text takes style 0 when it uses STYLE (the style is being removed).
    void ResetStyle(CEditTransaction* transaction, std::int32_t style);
    // Width of the widest line and height of the block at 100 % in page units, with DC and the
    // score's text styles.
    void MeasureText(CDC* dc);
    std::int32_t GetMeasuredWidth() const { return width_; }
    std::int32_t GetMeasuredHeight() const { return height_; }
    void SetMeasuredSize(std::int32_t width, std::int32_t height) {
        width_ = width;
        height_ = height;
    }
    // Set by the editor while the text is edited in place.
    bool IsEditing() const { return editing_; }
    void SetEditing(bool editing) { editing_ = editing; }

    // ly::ITextMark
    std::int32_t GetStyleIndex() const override { return block_.styleIndex; }
    void ChangeStyle(CEditTransaction& transaction, std::int32_t style) override {
        SetStyle(&transaction, style);
    }
    void MeasureBlock(CDC* dc) override { MeasureText(dc); }

private:
    TextBlock block_;
    std::int32_t width_ = -1;
    std::int32_t height_ = -1;
    bool editing_ = false;
};

// Records the insertion of a text at POSITION of MEASURE with a fresh id; the new text.
CTextChunk* InsertTextChunk(CEditTransaction& transaction, CMeasure& measure, std::int32_t position);
