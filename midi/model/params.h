#pragma once
// Event parameters: one editable field of one event, as the event list and the event dialog show
// it. A parameter formats its value, parses typed text, describes the in-place editor the views
// build for it (an edit control or a drop-down list with its items), reads the editor's result
// back and applies a changed value to its event as an undoable edit.
#include <cstdint>
#include <string>
#include <vector>

class CEditTransaction;
class CMidiMetaKeySignature;
class CMidiSystem;
class CMidiTimeSignature;
class CMidiTrackEvent;

// The editor a parameter asks the views for.
enum class MidiParamEditor { kNone, kEdit, kCombo, kColorCombo };

// One item of a drop-down list (the colour only for coloured lists).
struct MidiParamItem {
    std::string text;
    std::uint32_t color = 0;
};

class CMidiParam {
public:
    CMidiParam(CMidiTrackEvent* event, int column, std::string caption);
    CMidiParam(const CMidiParam&) = delete;
    CMidiParam& operator=(const CMidiParam&) = delete;
    virtual ~CMidiParam() = default;

    virtual CMidiTrackEvent* GetEvent() const { return event_; }
    // Characters an edit control lets through (empty: any).
    virtual std::string GetAllowedChars() const { return {}; }
    virtual std::string Format() const { return {}; }
    virtual bool Validate(const std::string& text) const = 0;
    // Sets the value from TEXT; false (value unchanged) when the text is refused.
    virtual bool Parse(const std::string& text) = 0;
    virtual bool IsChanged() const { return true; }
    // The in-place editor: its kind, and for lists the items and the selected item.
    virtual MidiParamEditor GetEditorKind() const { return MidiParamEditor::kNone; }
    virtual std::vector<MidiParamItem> GetItems() const { return {}; }
    virtual int GetSelectedItem() const { return -1; }
    // The editor's result: an edit control's text, or a list's selected index.
    virtual bool ReadFromEdit(const std::string& text) { return true; }
    virtual bool ReadFromList(int index) { return true; }
    // Lets the event apply a changed value; false without an event or when nothing changed.
    bool Apply(CEditTransaction& transaction);
    // Takes the value again from the event's cell text.
    virtual void Refresh();

    int GetColumn() const { return column_; }
    const std::string& GetCaption() const { return caption_; }
    int GetMode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }

private:
    int column_;
    std::string caption_;
    CMidiTrackEvent* event_;
    int mode_ = 1;
};

class CMidiNumericParam : public CMidiParam {
public:
    CMidiNumericParam(std::int32_t value, CMidiTrackEvent* event, int column, std::string caption,
                      int radix = 10);

    std::string GetAllowedChars() const override;
    std::string Format() const override;
    bool Validate(const std::string& text) const override;
    bool Parse(const std::string& text) override;
    bool IsChanged() const override { return value_ != start_; }
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kEdit; }
    bool ReadFromEdit(const std::string& text) override { return Parse(text); }
    bool ReadFromList(int index) override;
    void Refresh() override;

    virtual std::int32_t GetValue() const { return value_; }
    virtual bool IsInRange(std::int32_t value) const { return true; }
    virtual void SetValue(std::int32_t value) { value_ = value; }
    std::int32_t GetStartValue() const { return start_; }
    int GetRadix() const { return radix_; }

protected:
    // The number at the start of TEXT in the radix; STOPPED tells whether conversion ended at a
    // character that is not a blank, USEDALL whether the whole text was read.
    std::int32_t Convert(const std::string& text, bool* stoppedAtOther, bool* usedAll) const;
    void SetStart(std::int32_t value) { start_ = value; }
    void StoreValue(std::int32_t value) { value_ = value; }

private:
    std::int32_t value_;
    std::int32_t start_;
    int radix_;
};

class CMidiNumericBoundParam : public CMidiNumericParam {
public:
    CMidiNumericBoundParam(std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                           CMidiTrackEvent* event, int column, std::string caption, int radix = 10,
                           std::int32_t percentSetting = 0);

    std::string Format() const override;
    bool Parse(const std::string& text) override;
    bool IsInRange(std::int32_t value) const override { return minimum_ <= value && value <= maximum_; }
    void SetValue(std::int32_t value) override;
    bool ReadFromList(int index) override;

    std::int32_t GetMinimum() const { return minimum_; }
    std::int32_t GetMaximum() const { return maximum_; }
    // Shown and typed as a percentage of the range.
    bool InPercent() const;

protected:
    void SetMaximum(std::int32_t maximum) { maximum_ = maximum; }

private:
    std::int32_t minimum_;
    std::int32_t maximum_;
    std::int32_t percentSetting_;
};

// An absolute tick, shown as bar:beat:tick (bars and beats from 1) or as a plain tick.
class CMidiTimeParam : public CMidiNumericParam {
public:
    CMidiTimeParam(CMidiTrackEvent* event, int column, std::string caption);

    std::string GetAllowedChars() const override;
    std::string Format() const override;
    bool Validate(const std::string& text) const override;
    bool Parse(const std::string& text) override;
    void SetValue(std::int32_t value) override { CMidiNumericParam::SetValue(value < 0 ? 0 : value); }
    void Refresh() override;
};

// A length in ticks, shown as bars:beats:ticks counted from the event's column (from 0).
class CMidiDurationParam : public CMidiTimeParam {
public:
    CMidiDurationParam(CMidiTrackEvent* event, int column, std::string caption);

    std::string Format() const override;
    bool Validate(const std::string& text) const override;
    bool Parse(const std::string& text) override;
    void Refresh() override;
    // Sets the value and the starting value.
    void SetBoth(std::int32_t value) {
        StoreValue(value);
        SetStart(value);
    }
    // Sets the value only (a duration made from a note-off's time).
    void StoreDuration(std::int32_t value) { StoreValue(value); }
    // A duration split by the column it starts in, or plain ticks after the time display; empty
    // without a column.
    static std::string FormatIn(const CMidiSystem* column, std::int32_t duration);
};

class CMidiPitchParam : public CMidiNumericBoundParam {
public:
    CMidiPitchParam(std::int32_t key, CMidiTrackEvent* event, int column, std::string caption);
    std::string GetAllowedChars() const override { return {}; }
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kCombo; }
    std::vector<MidiParamItem> GetItems() const override;
    int GetSelectedItem() const override { return 127 - GetValue(); }
    bool ReadFromEdit(const std::string& text) override { return false; }
    bool ReadFromList(int index) override;
    void Refresh() override;
};

class CMidiChannelParam : public CMidiNumericBoundParam {
public:
    CMidiChannelParam(std::int32_t value, CMidiTrackEvent* event, int column, std::string caption);
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kColorCombo; }
    std::vector<MidiParamItem> GetItems() const override;
    int GetSelectedItem() const override { return GetValue() - GetMinimum(); }
    void Refresh() override;
    bool IsVoiceMode() const { return voiceMode_; }

private:
    bool voiceMode_ = false;
};

class CMidiInstrumentParam : public CMidiNumericBoundParam {
public:
    CMidiInstrumentParam(std::int32_t program, CMidiTrackEvent* event, int column, std::string caption);
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kCombo; }
    std::vector<MidiParamItem> GetItems() const override;
    int GetSelectedItem() const override { return GetValue() - GetMinimum(); }
    void Refresh() override;
};

class CMidiKeySignatureParam : public CMidiNumericBoundParam {
public:
    CMidiKeySignatureParam(CMidiMetaKeySignature* event, int column, std::string caption);
    std::string Format() const override;
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kCombo; }
    std::vector<MidiParamItem> GetItems() const override;
    int GetSelectedItem() const override { return GetValue() + 7; }
    bool ReadFromEdit(const std::string& text) override { return false; }
    bool ReadFromList(int index) override;
    void Refresh() override;
};

class CMidiTonalityParam : public CMidiNumericBoundParam {
public:
    CMidiTonalityParam(CMidiMetaKeySignature* event, int column, std::string caption);
    std::string Format() const override;
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kCombo; }
    std::vector<MidiParamItem> GetItems() const override;
    int GetSelectedItem() const override { return GetValue(); }
    void Refresh() override;
};

class CMidiMetrumNumerator : public CMidiNumericBoundParam {
public:
    CMidiMetrumNumerator(CMidiTimeSignature* event, int column, std::string caption);
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kCombo; }
    std::vector<MidiParamItem> GetItems() const override;
    int GetSelectedItem() const override { return GetValue() - GetMinimum(); }
    void Refresh() override;
};

class CMidiMetrumDenominator : public CMidiNumericBoundParam {
public:
    CMidiMetrumDenominator(CMidiTimeSignature* event, int column, std::string caption);
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kCombo; }
    std::vector<MidiParamItem> GetItems() const override;
    int GetSelectedItem() const override;
    bool ReadFromEdit(const std::string& text) override { return false; }
    bool ReadFromList(int index) override;
    void Refresh() override;
};

class CMidiStringParam : public CMidiParam {
public:
    CMidiStringParam(std::string text, CMidiTrackEvent* event, int column, std::string caption,
                     std::int32_t maxLength = -1);
    std::string Format() const override { return value_; }
    bool Validate(const std::string& text) const override { return true; }
    bool Parse(const std::string& text) override;
    bool IsChanged() const override { return value_ != start_; }
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kEdit; }
    bool ReadFromEdit(const std::string& text) override { return Parse(text); }
    bool ReadFromList(int index) override { return false; }
    void Refresh() override;
    const std::string& GetValue() const { return value_; }

private:
    std::string value_;
    std::string start_;
    std::int32_t maxLength_;
};

class CMidiHexDataParam : public CMidiParam {
public:
    CMidiHexDataParam(std::int32_t count, const std::uint8_t* bytes, CMidiTrackEvent* event, int column,
                      std::string caption, std::int32_t limit = -1);
    std::string GetAllowedChars() const override { return "0123456789ABCDEF "; }
    MidiParamEditor GetEditorKind() const override { return MidiParamEditor::kEdit; }
    std::string Format() const override;
    bool Validate(const std::string& text) const override;
    bool Parse(const std::string& text) override;
    bool IsChanged() const override { return value_ != start_; }
    bool ReadFromEdit(const std::string& text) override { return Parse(text); }
    bool ReadFromList(int index) override { return false; }
    void Refresh() override;
    const std::vector<std::uint8_t>& GetValue() const { return value_; }
    std::int32_t GetLimit() const { return limit_; }

private:
    std::vector<std::uint8_t> value_;
    std::vector<std::uint8_t> start_;
    std::int32_t limit_;
};

// Reads "%d:%d:%d" as bar, beat and tick; parts that are missing keep their given defaults.
void ReadBarBeatTick(const std::string& text, std::int32_t& bar, std::int32_t& beat, std::int32_t& tick);
