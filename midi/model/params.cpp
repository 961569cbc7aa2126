/*
 * Moves single values of MIDI events between the event and its text or list form in an editor.
 * Format and GetItems produce what is shown, ReadFromEdit and ReadFromList store the edited
 * result, and Apply hands the parameter to its event and then calls the virtual Refresh. The
 * numeric, text and byte parameters hold a current value beside a starting one; IsChanged compares
 * the two, so Refresh has to reset both before an edit counts as done. Bounded numbers pull parsed
 * values into range instead of refusing them. Lists depend on item order, selected index and
 * ReadFromList using the same mapping.
 */
#include "midi/model/params.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/properties.h"
#include "platform/cstring.h"
#include "score/instrument_names.h"
#include "score/midi_instrument.h"

namespace {

// The setting is read on every call, so a switch of the display takes effect at the next Format,
// Validate or Parse without rebuilding the parameter.
bool PlainTicks() { return ly::GetProgramSettingInt(1282, 0) == 1; }

// Saturates instead of wrapping, so an oversized typed number ends at the nearest 32-bit limit and
// keeps its sign.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// FORMAT must hold exactly one conversion that takes an int, since VALUE is the only argument
// passed.
std::string Text(const char* format, std::int32_t value) {
    CString text;
    text.Format(format, value);
    return text;
}

// Reads an optionally signed decimal number at POS; false (POS kept) without a digit.
bool ReadNumber(const std::string& text, std::size_t& pos, std::int32_t& value) {
    std::size_t p = pos;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
    std::int64_t v = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        // The cap is one above INT32_MAX so that a negated value can still reach INT32_MIN. It
        // also keeps the 64-bit product from overflowing however many digits follow; those digits
        // are still consumed, so POS ends after the whole number.
        v = std::min<std::int64_t>(v * 10 + (text[p] - '0'), std::int64_t(INT32_MAX) + 1);
        ++p;
    }
    value = Clamp32(negative ? -v : v);
    pos = p;
    return true;
}

}  // namespace

// Parts are written as they are read, so a stop halfway keeps the earlier ones: with defaults 1,
// 1, 0 the text "3:2" gives 3, 2, 0. The colon must follow the digits directly, while blanks after
// it are skipped. Text behind the third number is ignored, and the caller has to check the ranges.
void ReadBarBeatTick(const std::string& text, std::int32_t& bar, std::int32_t& beat, std::int32_t& tick) {
    std::int32_t* parts[3] = {&bar, &beat, &tick};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ':') return;
            ++pos;
        }
        if (!ReadNumber(text, pos, *parts[i])) return;
    }
}

// ================================================================ CMidiParam

CMidiParam::CMidiParam(CMidiTrackEvent* event, int column, std::string caption)
    : column_(column), caption_(std::move(caption)), event_(event) {}

// The result is kept before Refresh because the value is taken from the event again whether or not
// the event accepted it. A refused edit therefore does not linger in the parameter where Refresh
// can read the event.
bool CMidiParam::Apply(CEditTransaction& transaction) {
    if (!event_ || !IsChanged()) return false;
    const bool applied = event_->ApplyParam(transaction, this);
    Refresh();
    return applied;
}

// Goes through the virtual Parse, so the cell text for this column and mode must be in a form the
// derived class can read back.
void CMidiParam::Refresh() {
    if (event_) Parse(event_->GetColumnText(column_, mode_));
}

// ================================================================ numbers

CMidiNumericParam::CMidiNumericParam(std::int32_t value, CMidiTrackEvent* event, int column,
                                     std::string caption, int radix)
    : CMidiParam(event, column, std::move(caption)),
      value_(value),
      start_(value),
      radix_(std::clamp(radix, 2, 36)) {}

// Letters are added only above radix 10, in both cases: radix 16 runs i from 0 to 5 and adds a to
// f and A to F, while radix 10 gives an upper bound of -1 and adds none.
std::string CMidiNumericParam::GetAllowedChars() const {
    std::string chars = "+-0123456789";
    for (int i = 0; i <= radix_ - 11; ++i) {
        chars += static_cast<char>('a' + i);
        chars += static_cast<char>('A' + i);
    }
    return chars;
}

std::string CMidiNumericParam::Format() const { return Text("%d", value_); }

// Reads as far as the digits go and never fails by itself; the two flags let callers tell a real 0
// from no number. In radix 10, "12ab" gives 12 with stoppedAtOther set and usedAll clear, while an
// empty text gives 0 with stoppedAtOther clear and usedAll set. Either pointer may be null.
std::int32_t CMidiNumericParam::Convert(const std::string& text, bool* stoppedAtOther, bool* usedAll) const {
    std::size_t p = 0;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    std::int64_t v = 0;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
        if (digit < 0 || digit >= radix_) break;
        // With a radix of at most 36 the capped value times the radix stays far inside 64 bits, so
        // a long run of digits saturates instead of overflowing.
        v = std::min<std::int64_t>(v * radix_ + digit, std::int64_t(INT32_MAX) + 1);
    }
    if (stoppedAtOther)
        *stoppedAtOther = p < text.size() && !std::isspace(static_cast<unsigned char>(text[p]));
    if (usedAll) *usedAll = p == text.size();
    return Clamp32(negative ? -v : v);
}

// A nonzero number at the start is enough, so "12x" passes; a result of 0 passes only if the whole
// text was consumed, which refuses "x" but accepts an empty text.
bool CMidiNumericParam::Validate(const std::string& text) const {
    bool usedAll = false;
    return Convert(text, nullptr, &usedAll) != 0 || usedAll;
}

bool CMidiNumericParam::Parse(const std::string& text) {
    bool stopped = false;
    const std::int32_t number = Convert(text, &stopped, nullptr);
    // Zero together with a stop at a non-blank character is taken as no number, so "abc" leaves
    // the old value. An empty or blank text has no such stop and stores 0.
    if (number == 0 && stopped) return false;
    value_ = number;
    return true;
}

// The index is the value itself here. The virtual SetValue lets a derived class restrict it.
bool CMidiNumericParam::ReadFromList(int index) {
    SetValue(index);
    return true;
}

void CMidiNumericParam::Refresh() {
    CMidiTrackEvent* event = GetEvent();
    // The starting value moves only after a successful Parse; a refused cell text leaves both
    // values, and with them IsChanged, as they were.
    if (event && Parse(event->GetColumnText(GetColumn(), GetMode()))) start_ = value_;
}

CMidiNumericBoundParam::CMidiNumericBoundParam(std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                                               CMidiTrackEvent* event, int column, std::string caption,
                                               int radix, std::int32_t percentSetting)
    : CMidiNumericParam(value, event, column, std::move(caption), radix),
      minimum_(minimum),
      maximum_(maximum),
      percentSetting_(percentSetting) {}

// A setting number of 0 turns percentages off for the parameter. Otherwise a stored 0 means
// percent, and a setting without a value falls back to 1, the plain number.
bool CMidiNumericBoundParam::InPercent() const {
    return percentSetting_ != 0 && ly::GetProgramSettingInt(percentSetting_, 1) == 0;
}

std::string CMidiNumericBoundParam::Format() const {
    // Equal bounds would make the span 0 and the division below fail, so such a parameter shows
    // its plain number.
    if (!InPercent() || maximum_ == minimum_) return CMidiNumericParam::Format();
    // (value - minimum) x 100 / (maximum - minimum), halves rounded upward.
    const std::int64_t span = std::int64_t(maximum_) - minimum_;
    const std::int64_t scaled = (std::int64_t(GetValue()) - minimum_) * 100;
    // Adding half the divisor before dividing rounds to the nearest: 64 in 0 to 127 gives (12800 +
    // 127) / 254 = 50. Integer division truncates toward zero, so a value below the minimum is
    // negated, rounded the same way and negated back.
    const std::int64_t percent =
        scaled >= 0 ? (2 * scaled + span) / (2 * span) : -((-2 * scaled + span) / (2 * span));
    return Text("%d %%", Clamp32(percent));
}

// The percentage branch refuses nothing: text without a number counts as 0 and yields the minimum.
// In a range of 0 to 127, "50 %" gives 127 * 50 / 100 = 63, which Format shows as 50 % again.
bool CMidiNumericBoundParam::Parse(const std::string& text) {
    if (InPercent()) {
        const std::int64_t p = Convert(text, nullptr, nullptr);
        StoreValue(Clamp32(minimum_ + (std::int64_t(maximum_) - minimum_) * p / 100));
    } else if (!CMidiNumericParam::Parse(text)) {
        return false;
    }
    // Typed numbers outside the range are moved to the nearer bound, not refused. std::clamp
    // requires that the minimum does not exceed the maximum.
    StoreValue(std::clamp(GetValue(), minimum_, maximum_));
    return true;
}

void CMidiNumericBoundParam::SetValue(std::int32_t value) {
    StoreValue(std::clamp(value, minimum_, maximum_));
}

// List items count from the minimum, so index 0 selects it. The sum is formed in 64 bits and then
// clamped to the range by SetValue.
bool CMidiNumericBoundParam::ReadFromList(int index) {
    SetValue(Clamp32(std::int64_t(index) + minimum_));
    return true;
}

// ================================================================ times and durations

CMidiTimeParam::CMidiTimeParam(CMidiTrackEvent* event, int column, std::string caption)
    : CMidiNumericParam(event && event->GetMeasure() ? event->GetTickOf(kModeWritten) : 0, event, column,
                        std::move(caption)) {}

std::string CMidiTimeParam::GetAllowedChars() const { return PlainTicks() ? "0123456789" : "0123456789:"; }

std::string CMidiTimeParam::Format() const {
    CMidi* midi = GetEvent() ? GetEvent()->GetMidi() : nullptr;
    return midi ? midi->FormatTick(GetValue()) : std::string();
}

// Bars and beats count from 1, so missing parts default to 1, 1, 0: "3" passes as the start of bar
// 3, while "3:0" is refused.
bool CMidiTimeParam::Validate(const std::string& text) const {
    if (PlainTicks()) return CMidiNumericParam::Validate(text);
    std::int32_t bar = 1, beat = 1, tick = 0;
    ReadBarBeatTick(text, bar, beat, tick);
    return bar >= 1 && beat >= 1 && tick >= 0;
}

// A document is required even for plain ticks. Typed bars and beats are one-based and the
// conversion is called with zero-based ones, so "3:2" is passed on as 2, 1, 0.
bool CMidiTimeParam::Parse(const std::string& text) {
    CMidi* midi = GetEvent() ? GetEvent()->GetMidi() : nullptr;
    if (!midi) return false;
    if (PlainTicks()) return CMidiNumericParam::Parse(text);
    std::int32_t bar = 1, beat = 1, tick = 0;
    ReadBarBeatTick(text, bar, beat, tick);
    if (bar < 1 || beat < 1 || tick < 0) return false;
    StoreValue(midi->BarBeatTickToTick(bar - 1, beat - 1, tick));
    return true;
}

// Takes the tick from the event itself rather than by parsing its cell text. An event without a
// measure has no tick to ask for, so the edit is dropped by going back to the starting value.
void CMidiTimeParam::Refresh() {
    CMidiTrackEvent* event = GetEvent();
    if (!event || !event->GetMeasure()) {
        StoreValue(GetStartValue());
        return;
    }
    const std::int32_t tick = event->GetTickOf(GetMode());
    StoreValue(tick);
    SetStart(tick);
}

CMidiDurationParam::CMidiDurationParam(CMidiTrackEvent* event, int column, std::string caption)
    : CMidiTimeParam(event, column, std::move(caption)) {
    // The base constructor has already stored the event's tick; for a note both values are
    // replaced by its tied duration. For other events the base's values stay.
    if (auto* note = dynamic_cast<CMidiNote*>(event)) SetBoth(note->GetTiedDuration(kModeWritten));
}

std::string CMidiDurationParam::Format() const {
    return FormatIn(GetEvent() ? GetEvent()->GetSystem() : nullptr, GetValue());
}

// The split into bars and beats is made by the column the duration starts in, so none can be shown
// without one, not even as plain ticks. Ticks are padded to four digits: 0 bars, 1 beat and 60
// ticks read "0:1:0060".
std::string CMidiDurationParam::FormatIn(const CMidiSystem* column, std::int32_t duration) {
    if (!column) return {};
    if (PlainTicks()) return Text("%d", duration);
    std::int32_t bar = 0, beat = 0, tick = 0;
    column->TickToBarBeatInRun(duration, bar, beat, tick);
    CString text;
    text.Format("%d:%d:%04d", bar, beat, tick);
    return text;
}

bool CMidiDurationParam::Validate(const std::string& text) const {
    if (PlainTicks()) return CMidiNumericParam::Validate(text);
    // Parts of a duration that are missing are 0.
    std::int32_t bars = 0, beats = 0, ticks = 0;
    ReadBarBeatTick(text, bars, beats, ticks);
    return bars >= 0 && beats >= 0 && ticks >= 0;
}

// Unlike a time, a duration counts bars and beats from 0 and passes them on unshifted, so "1"
// means one bar and an empty text a length of 0.
bool CMidiDurationParam::Parse(const std::string& text) {
    CMidiSystem* column = GetEvent() ? GetEvent()->GetSystem() : nullptr;
    if (!column) return false;
    if (PlainTicks()) return CMidiNumericParam::Parse(text);
    std::int32_t bars = 0, beats = 0, ticks = 0;
    ReadBarBeatTick(text, bars, beats, ticks);
    if (bars < 0 || beats < 0 || ticks < 0) return false;
    StoreValue(column->BarBeatToTickInRun(bars, beats, ticks));
    return true;
}

void CMidiDurationParam::Refresh() {
    auto* note = dynamic_cast<CMidiNote*>(GetEvent());
    if (!note) {
        StoreValue(GetStartValue());
        return;
    }
    SetBoth(note->GetTiedDuration(GetMode()));
}

// ================================================================ lists

CMidiPitchParam::CMidiPitchParam(std::int32_t key, CMidiTrackEvent* event, int column, std::string caption)
    : CMidiNumericBoundParam(key, 0, 127, event, column, std::move(caption)) {}

std::vector<MidiParamItem> CMidiPitchParam::GetItems() const {
    std::vector<MidiParamItem> items;
    // Runs from the highest key down, so an item's index is 127 - key: key 60 is item 67.
    // GetSelectedItem and ReadFromList rely on this order.
    for (int key = GetMaximum(); key >= GetMinimum(); --key) items.push_back({FormatNoteName(key), 0});
    return items;
}

bool CMidiPitchParam::ReadFromList(int index) {
    SetValue(127 - index);
    return true;
}

// The key is read from the event directly, without Parse. Other kinds of event leave both values
// untouched.
void CMidiPitchParam::Refresh() {
    if (auto* note = dynamic_cast<CMidiNote*>(GetEvent())) {
        StoreValue(note->GetKey());
        SetStart(note->GetKey());
    } else if (auto* pressure = dynamic_cast<CMidiKeyPressure*>(GetEvent())) {
        StoreValue(pressure->GetKey());
        SetStart(pressure->GetKey());
    }
}

CMidiChannelParam::CMidiChannelParam(std::int32_t value, CMidiTrackEvent* event, int column,
                                     std::string caption)
    : CMidiNumericBoundParam(value, 0, 15, event, column, std::move(caption)) {
    CMidiTrack* track = event ? event->GetTrack() : nullptr;
    // On a linked track the parameter holds a voice from 0 to 3 instead of a channel from 0 to 15.
    // Lowering the maximum shortens the list and tightens the clamping along with it.
    if (track && track->IsLinked()) {
        voiceMode_ = true;
        SetMaximum(3);
    }
}

// Colours come from preferences 1554 to 1557 for voices and from the port manager for channels;
// without the source the colour is 0. Labels count from 1 while values count from 0, so value 0 is
// shown as " 1".
std::vector<MidiParamItem> CMidiChannelParam::GetItems() const {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    ly::IMidiPortManager* ports = ly::GetMidiPortManager();
    std::vector<MidiParamItem> items;
    for (int i = GetMinimum(); i <= GetMaximum(); ++i) {
        std::uint32_t color = 0;
        if (voiceMode_)
            color = settings ? settings->GetPreferenceDword(1554 + i) : 0;
        else if (ports)
            color = ports->GetChannelColor(i);
        // One blank before a one-digit number.
        CString text;
        text.Format("%2u", static_cast<unsigned>(i + 1));
        items.push_back({text, color});
    }
    return items;
}

void CMidiChannelParam::Refresh() {
    if (auto* event = dynamic_cast<CMidiEvent*>(GetEvent())) {
        StoreValue(event->GetVoiceOrChannel());
        SetStart(GetValue());
    }
}

CMidiInstrumentParam::CMidiInstrumentParam(std::int32_t program, CMidiTrackEvent* event, int column,
                                           std::string caption)
    : CMidiNumericBoundParam(program, 0, 127, event, column, std::move(caption)) {}

std::vector<MidiParamItem> CMidiInstrumentParam::GetItems() const {
    // The names of the list chosen for the document's instruments; the first list without one.
    CMidi* midi = GetEvent() ? GetEvent()->GetMidi() : nullptr;
    CMidiInstrumentList* instruments = midi ? midi->GetInstrumentList() : nullptr;
    const int list = instruments ? GetInstrumentNameList(*instruments) : 0;
    std::vector<MidiParamItem> items;
    for (int program = GetMinimum(); program <= GetMaximum(); ++program)
        items.push_back({FormatInstrumentName(static_cast<unsigned>(program), list), 0});
    return items;
}

void CMidiInstrumentParam::Refresh() {
    // Starts from the present value, which is kept when the event is no program change and has no
    // instrument. A program change supplies its own value, other events the effective program of
    // their instrument.
    std::int32_t program = GetValue();
    if (auto* pc = dynamic_cast<CMidiProgramChange*>(GetEvent()))
        program = pc->GetValue();
    else if (CMidiInstrument* instrument = GetEvent() ? GetEvent()->GetInstrument() : nullptr)
        program = instrument->GetEffectiveProgram();
    StoreValue(program);
    SetStart(program);
}

namespace {

// The sign selects the suffix and only the magnitude is printed: -3 gives "3 b" and 2 gives "2 #".
std::string KeyText(std::int32_t key) {
    if (key < 0) return Text("%d b", -key);
    if (key == 0) return "C";
    return Text("%d #", key);
}

}  // namespace

CMidiKeySignatureParam::CMidiKeySignatureParam(CMidiMetaKeySignature* event, int column, std::string caption)
    : CMidiNumericBoundParam(event ? event->GetKey() : 0, -7, 7, event, column, std::move(caption)) {}

std::string CMidiKeySignatureParam::Format() const { return KeyText(GetValue()); }

std::vector<MidiParamItem> CMidiKeySignatureParam::GetItems() const {
    std::vector<MidiParamItem> items;
    // Item order fixes the mapping index = key + 7, so key -3 is item 4. ReadFromList and
    // GetSelectedItem use the same offset.
    for (int key = -7; key <= 7; ++key) items.push_back({KeyText(key), 0});
    return items;
}

bool CMidiKeySignatureParam::ReadFromList(int index) {
    SetValue(index - 7);
    return true;
}

void CMidiKeySignatureParam::Refresh() {
    if (auto* key = dynamic_cast<CMidiMetaKeySignature*>(GetEvent())) {
        StoreValue(key->GetKey());
        SetStart(key->GetKey());
    }
}

CMidiTonalityParam::CMidiTonalityParam(CMidiMetaKeySignature* event, int column, std::string caption)
    : CMidiNumericBoundParam(event ? event->GetMode() : 0, 0, 1, event, column, std::move(caption)) {}

std::string CMidiTonalityParam::Format() const { return MidiString(GetValue() != 0 ? 44142 : 44141); }

// The order must match the values 0 and 1, because the selected index is used directly as the
// value and Format picks its text by the same numbers.
std::vector<MidiParamItem> CMidiTonalityParam::GetItems() const {
    return {{MidiString(44141), 0}, {MidiString(44142), 0}};
}

void CMidiTonalityParam::Refresh() {
    if (auto* key = dynamic_cast<CMidiMetaKeySignature*>(GetEvent())) {
        StoreValue(key->GetMode());
        SetStart(key->GetMode());
    }
}

CMidiMetrumNumerator::CMidiMetrumNumerator(CMidiTimeSignature* event, int column, std::string caption)
    : CMidiNumericBoundParam(event ? event->GetValues().numerator : 4, 1, 32, event, column,
                             std::move(caption)) {}

// Starts at the minimum of 1, so the inherited ReadFromList turns index 3 into a numerator of 4.
std::vector<MidiParamItem> CMidiMetrumNumerator::GetItems() const {
    std::vector<MidiParamItem> items;
    for (int n = GetMinimum(); n <= GetMaximum(); ++n) items.push_back({Text("%d", n), 0});
    return items;
}

void CMidiMetrumNumerator::Refresh() {
    if (auto* ts = dynamic_cast<CMidiTimeSignature*>(GetEvent())) {
        StoreValue(ts->GetValues().numerator);
        SetStart(GetValue());
    }
}

CMidiMetrumDenominator::CMidiMetrumDenominator(CMidiTimeSignature* event, int column, std::string caption)
    : CMidiNumericBoundParam(event ? event->GetValues().denominator : 4, 1, 64, event, column,
                             std::move(caption)) {}

std::vector<MidiParamItem> CMidiMetrumDenominator::GetItems() const {
    std::vector<MidiParamItem> items;
    // Offers powers of two only, seven items from 1 to 64, so the index is the exponent.
    for (int d = 1; d <= GetMaximum(); d *= 2) items.push_back({Text("%d", d), 0});
    return items;
}

// Walks the same powers as GetItems: 8 gives index 3. A value that is no power of two, such as 6,
// gives -1 and selects nothing.
int CMidiMetrumDenominator::GetSelectedItem() const {
    int index = 0;
    for (int d = 1; d <= GetMaximum(); d *= 2, ++index)
        if (d == GetValue()) return index;
    return -1;
}

bool CMidiMetrumDenominator::ReadFromList(int index) {
    // Refuses an index without an item, including the -1 of an empty selection, before it is used
    // as a shift count.
    if (index < 0 || index > 6) return false;
    SetValue(1 << index);
    return true;
}

void CMidiMetrumDenominator::Refresh() {
    if (auto* ts = dynamic_cast<CMidiTimeSignature*>(GetEvent())) {
        StoreValue(ts->GetValues().denominator);
        SetStart(GetValue());
    }
}

// ================================================================ texts and bytes

CMidiStringParam::CMidiStringParam(std::string text, CMidiTrackEvent* event, int column, std::string caption,
                                   std::int32_t maxLength)
    : CMidiParam(event, column, std::move(caption)), value_(text), start_(text), maxLength_(maxLength) {}

// Accepts every text, but cuts it to maxLength_ bytes; a negative maxLength_ means no limit.
bool CMidiStringParam::Parse(const std::string& text) {
    value_ = text;
    if (maxLength_ >= 0 && value_.size() > static_cast<std::size_t>(maxLength_))
        value_.resize(static_cast<std::size_t>(maxLength_));
    return true;
}

void CMidiStringParam::Refresh() {
    if (!GetEvent()) return;
    Parse(GetEvent()->GetColumnText(GetColumn(), GetMode()));
    // Copied after Parse has shortened the text, so the cut alone does not count as a change.
    start_ = value_;
}

CMidiHexDataParam::CMidiHexDataParam(std::int32_t count, const std::uint8_t* bytes, CMidiTrackEvent* event,
                                     int column, std::string caption, std::int32_t limit)
    : CMidiParam(event, column, std::move(caption)), limit_(limit) {
    // A count of 0 or less, or a null pointer, leaves the value empty. The bytes are copied, so
    // the caller's buffer need not outlive the constructor.
    if (count > 0 && bytes) value_.assign(bytes, bytes + count);
    start_ = value_;
}

// Each byte becomes two uppercase digits and a blank, the last one included; Parse skips such
// blanks, so the text reads back to the same bytes.
std::string CMidiHexDataParam::Format() const {
    std::string text;
    for (std::uint8_t b : value_) {
        CString part;
        part.Format("%02X ", static_cast<unsigned>(b));
        text += part;
    }
    return text;
}

// Checks characters only, not grouping. Lowercase digits are absent from the allowed set and are
// refused.
bool CMidiHexDataParam::Validate(const std::string& text) const {
    const std::string allowed = GetAllowedChars();
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return allowed.find(c) != std::string::npos; });
}

// Bytes are collected in a local vector and moved over at the end, so a refused text leaves the
// old value whole. "F 7F" gives the bytes 0F and 7F.
bool CMidiHexDataParam::Parse(const std::string& text) {
    if (!Validate(text)) return false;
    std::vector<std::uint8_t> bytes;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && text[p] == ' ') ++p;
        std::size_t q = p;
        while (q < text.size() && text[q] != ' ') ++q;
        // Reached with an empty token only when blanks end the text, which must not add a byte.
        if (q == p) break;
        // A byte is one or two digits; a longer token refuses the text.
        if (q - p > 2) return false;
        // The token holds one or two characters that passed Validate, so std::stoi finds a number
        // and the result fits in a byte.
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(p, q - p), nullptr, 16)));
        p = q;
    }
    value_ = std::move(bytes);
    return true;
}

void CMidiHexDataParam::Refresh() {
    if (GetEvent()) Parse(GetEvent()->GetColumnText(GetColumn(), GetMode()));
    // Set outside the condition, so IsChanged is false afterwards even if the cell text was
    // refused.
    start_ = value_;
}
