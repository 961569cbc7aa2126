// The property dialogs of the symbols: each handler fills its dialog's request from the symbol,
// asks the view to run it and, on OK, applies the answers to the symbol or to every symbol of
// its kind, keeping the user's defaults in the program settings.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/stringtable.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/note.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"

namespace {

using TwoSlider = ly::IScoreEditorHost::TwoSliderRequest;

// Undo-step names.
constexpr std::int32_t kArpeggioPropertiesName = 44163;
// Shared by the note, key signature, time signature, barline and tuplet handlers, so their edits
// all carry this one undo name.
constexpr std::int32_t kPropertiesName = 44164;
constexpr std::int32_t kStaffPropertiesName = 44151;

// Dialog texts.
constexpr UINT kStartLabel = 61448;
constexpr UINT kEndingLabel = 61449;
constexpr UINT kNoneText = 63507;
constexpr UINT kBackToDefaultText = 63508;

// Program settings of the user's defaults.
constexpr std::int32_t kHairpinStartSetting = 1025;
constexpr std::int32_t kHairpinEndSetting = 1026;
constexpr std::int32_t kCrescendoStartSetting = 1028;
constexpr std::int32_t kCrescendoEndSetting = 1029;
constexpr std::int32_t kTrillSetting = 1030;
constexpr std::int32_t kArpeggioSetting = 1062;
constexpr std::int32_t kTenutoSetting = 1064;
constexpr std::int32_t kAccentSetting = 1065;
constexpr std::int32_t kFermataSetting = 1066;
constexpr std::int32_t kStaccatoSetting = 1068;

// Both velocities serve twice: as the fallback when the program settings hold no value, and as the
// values written back when the user asks for a reset.
constexpr int kSoftVelocity = 50;
constexpr int kLoudVelocity = 105;
constexpr int kDefaultTrillLevel = 5;
constexpr int kDefaultArpeggioStyle = 32;
// Used for tempo words that are neither kinds 1 to 8 nor "a tempo". Those words have no setting of
// their own, so this number is both their factory value and their user default.
constexpr std::int32_t kOtherTempoWord = 120;

// Document setting: every measure plays as written.
constexpr std::int32_t kPlayAsWrittenSetting = 8321;

// A string that cannot be loaded becomes an empty label, so a dialog still opens when a text is
// absent.
std::string Text(UINT id) { return ly::LoadStringById(id).value_or(std::string()); }

// Writes only a setting whose id already exists in the current set. With no writable settings, no
// set or an unknown id the value is dropped silently, and callers get no sign of it.
void StoreSetting(std::int32_t id, std::int32_t value) {
    IPropertiesOwner* settings = ly::GetWritableProgramSettings();
    const CPropertySet* set = settings ? settings->GetSettingSet() : nullptr;
    if (set && set->Find(id)) settings->SetSettingInt(id, value);
}

// A velocity pair of a hairpin or crescendo line of KIND: the settings keep the crescendo
// orientation (START the softer), a decrescendo reads and writes them swapped.
struct VelocityPair {
    std::int32_t softSetting;
    std::int32_t loudSetting;
    // True for a decrescendo. The pair itself is never reordered; the readers and writers below
    // pick the setting for each slider by this flag.
    bool falling;
};

// Slider 0 is the beginning and slider 1 the end of the line, whatever its direction. Only the
// defaults and the linking depend on the direction; begin and end are shown as the symbol holds
// them.
void FillVelocities(TwoSlider& request, const VelocityPair& pair, std::int32_t begin, std::int32_t end) {
    request.label[0] = Text(kStartLabel);
    request.label[1] = Text(kEndingLabel);
    request.minimum = 10;
    request.maximum = 127;
    request.value[0] = begin;
    request.value[1] = end;
    const int soft = ly::ProgramSettingIntOr(pair.softSetting, kSoftVelocity);
    const int loud = ly::ProgramSettingIntOr(pair.loudSetting, kLoudVelocity);
    // With soft 50 and loud 105 stored, a crescendo gets the defaults 50 and 105, a decrescendo
    // 105 and 50.
    request.userDefault[0] = pair.falling ? loud : soft;
    request.userDefault[1] = pair.falling ? soft : loud;
    request.factoryDefault[0] = pair.falling ? kLoudVelocity : kSoftVelocity;
    request.factoryDefault[1] = pair.falling ? kSoftVelocity : kLoudVelocity;
    request.linking = pair.falling ? TwoSlider::kLinkFalling : TwoSlider::kLinkRising;
}

// Call this only after the dialog was accepted. The reset is written first, so when both boxes are
// set the values chosen for future files overwrite the factory ones.
void StoreVelocities(const TwoSlider& request, const VelocityPair& pair) {
    if (request.reset) {
        StoreSetting(pair.softSetting, kSoftVelocity);
        StoreSetting(pair.loudSetting, kLoudVelocity);
    }
    if (request.futureFiles) {
        // This is the inverse of the swap in FillVelocities. A decrescendo answered with 110 and
        // 40 stores 110 as the loud setting and 40 as the soft one, which a later crescendo then
        // reads as 40 rising to 110.
        StoreSetting(pair.falling ? pair.loudSetting : pair.softSetting, request.value[0]);
        StoreSetting(pair.falling ? pair.softSetting : pair.loudSetting, request.value[1]);
    }
}

// A tempo line's dialog by kind: title, range, settings and factory values.
struct TempoLineKind {
    int kind;
    UINT title;
    int minimum, maximum;
    // Only the start id is kept; the end value lives in the next id. For the accelerando that is
    // 1047 for the start and 1048 for the end, so a new row needs two consecutive ids.
    std::int32_t startSetting;
    int factoryStart, factoryEnd;
};
constexpr TempoLineKind kTempoLineKinds[] = {
    {CAccelerandoChunkData::kAccelerando, 61463, 100, 400, 1047, 100, 150},
    {CAccelerandoChunkData::kDecelerando, 61464, 15, 100, 1049, 100, 35},
    {CAccelerandoChunkData::kRitenuto, 63009, 15, 100, 1051, 100, 35},
};

// The tempo words' factory tempo: kind × 30, the score's quarter tempo for "a tempo".
std::int32_t FactoryTempoWord(int kind, const CScore& score) {
    // Kind 1 gives 30, kind 4 gives 120 and kind 8 gives 240. GetTempoWordDefault uses the same
    // formula as its fallback, so the two must change together.
    if (kind >= 1 && kind <= 8) return kind * 30;
    if (kind == CTempoSymbolChunk::kAtempoKind) return score.GetDefaultQuarterBpm();
    return kOtherTempoWord;
}

// The performance tabs of the note dialog: duration parameter, setting, factory byte.
struct NoteTab {
    int param;
    std::int32_t setting;
    int factory;
};
// The row order must match the tab indexes of NoteRequest, because the note handler uses one index
// for both this table and the request's tabs. A row out of place would show and store one
// articulation's value under another.
constexpr NoteTab kNoteTabs[ly::IScoreEditorHost::NoteRequest::kTabs] = {
    {CDurationChunk::kParamFermataTempo, kFermataSetting, 50},
    {CStemChunk::kParamAccent, kAccentSetting, 25},
    {CStemChunk::kParamStaccato, kStaccatoSetting, 50},
    {CStemChunk::kParamTenuto, kTenutoSetting, 30},
};

// Gives null both for a null bar and for a layout bar that is not a CSystem, so callers test the
// result once.
CSystem* BarOf(ly::ILayoutBar* bar) { return dynamic_cast<CSystem*>(bar); }

}  // namespace

// ---------------------------------------------------------------- tempo word defaults

std::int32_t CScoreEditor::GetTempoWordDefault(int kind) {
    // The setting id is the base plus the kind, which is why the range is checked first: another
    // kind would address an unrelated setting.
    if (kind >= 1 && kind <= 8)
        return ly::ProgramSettingIntOr(CTempoSymbolChunk::kTempoSettingBase + kind, kind * 30);
    // Zero here means that no tempo of the user's own is stored. The property dialog replaces it
    // with the score's tempo, and other callers must be ready for it too.
    if (kind == CTempoSymbolChunk::kAtempoKind)
        return ly::ProgramSettingIntOr(CTempoSymbolChunk::kAtempoSetting, 0);
    return kOtherTempoWord;
}

void CScoreEditor::SetTempoWordDefault(int kind, std::int32_t tempo) {
    // Mirrors GetTempoWordDefault. A kind outside both branches has no setting, so the call does
    // nothing.
    if (kind >= 1 && kind <= 8)
        StoreSetting(CTempoSymbolChunk::kTempoSettingBase + kind, tempo);
    else if (kind == CTempoSymbolChunk::kAtempoKind)
        StoreSetting(CTempoSymbolChunk::kAtempoSetting, tempo);
}

// ---------------------------------------------------------------- by type tag

bool CScoreEditor::EditSymbolProperties(HitRect& hit) {
    // Picks the handler by the type tag and passes its result on. False means that nothing was
    // opened or accepted: no chunk, a tag without a dialog, a failed cast or a cancelled dialog.
    CChunk* chunk = hit.chunk;
    if (!chunk) return false;
    switch (chunk->GetTypeTag()) {
        case tags::kHairpinPiece:
            // The hit object is one drawn piece, while the properties belong to the data object
            // behind it. The piece is therefore resolved to that object first, and the same goes
            // for slurs, tempo lines, trills and tuplets.
            if (auto* piece = dynamic_cast<CHarpinChunk*>(chunk))
                return EditHairpinProperties(piece->GetHairpin());
            return false;
        case tags::kSlurPiece:
            if (auto* piece = dynamic_cast<CSlurChunk*>(chunk)) return EditSlurProperties(piece->GetSlur());
            return false;
        case tags::kCrescendoPiece:
            if (auto* piece = dynamic_cast<CCrescendoChunk*>(chunk))
                return EditCrescendoLineProperties(piece->GetLine());
            return false;
        case tags::kAccelerandoPiece:
            if (auto* piece = dynamic_cast<CAccelerandoChunk*>(chunk))
                return EditTempoLineProperties(piece->GetLine());
            return false;
        case tags::kTrillPiece:
            if (auto* piece = dynamic_cast<CTrillChunk*>(chunk))
                return EditTrillProperties(piece->GetTrill());
            return false;
        case tags::kTupletPiece:
            if (auto* piece = dynamic_cast<CTupletChunk*>(chunk))
                return EditTupletProperties(piece->GetTuplet());
            return false;
        case tags::kDynamics:
            // From here on the symbol is edited directly. A failed cast passes null, which each of
            // these handlers rejects before it touches anything.
            return EditDynamicMarkProperties(dynamic_cast<CDynaSymbolChunk*>(chunk));
        case tags::kTempoSymbol:
            return EditTempoWordProperties(dynamic_cast<CTempoSymbolChunk*>(chunk));
        case tags::kTempoMark:
            return EditTempoMarkProperties(dynamic_cast<CTempoMarkChunk*>(chunk));
        case tags::kArpeggio:
            return EditArpeggioProperties(dynamic_cast<CArpeggioChunk*>(chunk));
        case tags::kKeySignature:
            return EditKeySignatureProperties(dynamic_cast<CKeySignatureChunk*>(chunk));
        case tags::kTimeSignature:
            return EditTimeSignatureProperties(dynamic_cast<CTimeSignatureChunk*>(chunk));
        case tags::kBarline:
            // A barline needs two more facts from the hit: whether it stands at the opening or
            // closing edge of its line, where splitting is not offered, and its middle. A hit from
            // 100 to 110 gives 105 as the split position.
            return EditBarlineProperties(dynamic_cast<CBarlineChunk*>(chunk),
                                         (hit.flags & (ly::kHitLineOpening | ly::kHitLineClosing)) != 0,
                                         (hit.left + hit.right) / 2);
        default:
            break;
    }
    const TypeTag tag = chunk->GetTypeTag();
    // Both tags go to one handler, which finds out by casts whether it was given a head, a stem or
    // a rest.
    if (tag == MakeTypeTag("note") || tag == MakeTypeTag("rest")) return EditNoteProperties(chunk);
    // Expressions have their own editor. The result is true whatever happens in it, unlike the
    // dialog handlers, which return false on cancel.
    if (tag == MakeTypeTag("expr")) {
        EditExpression(0, 0, chunk);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the two-slider dialog

bool CScoreEditor::EditHairpinProperties(CHairpinChunkData* hairpin) {
    if (!hairpin || !m_pTransaction || !m_pView) return false;
    const int kind = hairpin->GetKind();
    // Hairpins and crescendo lines keep separate setting pairs, so a default chosen for one leaves
    // the other alone.
    const VelocityPair pair{kHairpinStartSetting, kHairpinEndSetting,
                            kind == CDynamicsChunkData::kDecrescendo};
    TwoSlider request;
    request.title = Text(61450);
    request.applyToAllText = Text(61447);
    FillVelocities(request, pair, hairpin->GetBeginVelocity(), hairpin->GetEndVelocity());
    // Cancel leaves here, before any setting is stored or any symbol changed. The other handlers
    // keep the same order.
    if (!m_pView->RunTwoSliderDialog(request)) return false;
    StoreVelocities(request, pair);
    // Applying to all passes the kind along, so the call is told which direction the new values
    // are meant for. Without it begin and end values of a crescendo could land on decrescendos.
    if (request.applyToAll)
        m_pScore->SetDynamicsProperties(*m_pTransaction, request.value[0], request.value[1], kind);
    else
        hairpin->ChangeBeginEndVelocity(*m_pTransaction, request.value[0], request.value[1]);
    UpdateAfterEdit();
    return true;
}

// Runs the same course as the hairpin handler, but with its own settings, texts that depend on the
// direction, and a different score operation for applying to all.
bool CScoreEditor::EditCrescendoLineProperties(CCrescendoChunkData* line) {
    if (!line || !m_pTransaction || !m_pView) return false;
    const int kind = line->GetKind();
    const bool falling = kind == CDynamicsChunkData::kDecrescendo;
    const VelocityPair pair{kCrescendoStartSetting, kCrescendoEndSetting, falling};
    TwoSlider request;
    request.title = Text(falling ? 61454 : 61453);
    request.applyToAllText = Text(falling ? 61452 : 61451);
    FillVelocities(request, pair, line->GetBeginVelocity(), line->GetEndVelocity());
    if (!m_pView->RunTwoSliderDialog(request)) return false;
    StoreVelocities(request, pair);
    if (request.applyToAll)
        m_pScore->SetDynamicsPropertiesAlt(*m_pTransaction, request.value[0], request.value[1], kind);
    else
        line->ChangeBeginEndVelocity(*m_pTransaction, request.value[0], request.value[1]);
    UpdateAfterEdit();
    return true;
}

bool CScoreEditor::EditSlurProperties(CSlurChunkData* slur) {
    if (!slur || !m_pTransaction || !m_pView) return false;
    TwoSlider request;
    request.title = Text(61480);
    request.label[1] = Text(61479);
    // A slur has a single value, so slider 0 is hidden and everything is read from and written to
    // index 1.
    request.hidden[0] = true;
    request.minimum = 10;
    request.maximum = 50;
    request.value[1] = slur->GetExtendValue();
    request.checkText = Text(kNoneText);
    request.checkShown = true;
    request.checked = slur->IsExtendOff();
    request.applyToAllText = Text(61481);
    // Set before the dialog runs, so an answer that leaves it untouched changes every slur, not
    // just the clicked one.
    request.applyToAll = true;
    const std::int32_t stored =
        ly::ProgramSettingIntOr(CSlurChunkData::kExtendSetting, CSlurChunkData::kExtendDefault);
    // One setting carries both parts: the amount in its low seven bits and the kExtendOff flag,
    // added when the box is ticked. They are split here and joined again when storing for future
    // files.
    request.userDefault[1] = stored & 0x7F;
    request.userDefaultChecked = (stored & CSlurChunkData::kExtendOff) != 0;
    request.factoryDefault[1] = CSlurChunkData::kExtendDefault;
    if (!m_pView->RunTwoSliderDialog(request)) return false;
    // Clamped to 0 to 127 so that the amount fits the seven-bit mask used on reading and cannot
    // spill into other bits of the setting.
    const auto value = std::uint8_t(std::clamp(request.value[1], 0, 0x7F));
    if (request.reset) StoreSetting(CSlurChunkData::kExtendSetting, CSlurChunkData::kExtendDefault);
    if (request.futureFiles)
        StoreSetting(CSlurChunkData::kExtendSetting,
                     value | (request.checked ? CSlurChunkData::kExtendOff : 0));
    // The box means "none", while the score and slur operations take the opposite sense, so the
    // answer is negated for both.
    if (request.applyToAll)
        m_pScore->SetSlurProperties(*m_pTransaction, value, !request.checked);
    else
        slur->ChangeExtendDuration(*m_pTransaction, value, !request.checked);
    UpdateAfterEdit();
    return true;
}

bool CScoreEditor::EditTempoLineProperties(CAccelerandoChunkData* line) {
    if (!line || !m_pTransaction || !m_pView) return false;
    const int kind = line->GetKind();
    const TempoLineKind* entry = nullptr;
    // Looks up the row for this kind. A kind without a row ends the handler before any dialog
    // opens, since it would have no title, range or settings.
    for (const TempoLineKind& k : kTempoLineKinds)
        if (k.kind == kind) entry = &k;
    if (!entry) return false;
    // An accelerando ranges from 100 to 400 and links its sliders rising; the two slowing kinds
    // range from 15 to 100 and link them falling.
    const bool falling = kind != CAccelerandoChunkData::kAccelerando;
    TwoSlider request;
    request.title = Text(entry->title);
    request.label[0] = Text(61466);
    request.label[1] = Text(61465);
    request.minimum = entry->minimum;
    request.maximum = entry->maximum;
    request.value[0] = line->GetBeginValue();
    request.value[1] = line->GetEndValue();
    request.applyToAllText = Text(61462);
    request.userDefault[0] = ly::ProgramSettingIntOr(entry->startSetting, entry->factoryStart);
    // The end value sits in the id after the start: for the ritenuto, 1051 and 1052.
    request.userDefault[1] = ly::ProgramSettingIntOr(entry->startSetting + 1, entry->factoryEnd);
    request.factoryDefault[0] = entry->factoryStart;
    request.factoryDefault[1] = entry->factoryEnd;
    request.linking = falling ? TwoSlider::kLinkFalling : TwoSlider::kLinkRising;
    if (!m_pView->RunTwoSliderDialog(request)) return false;
    // Reset comes before future files, so the user's answers win if both are set.
    if (request.reset) {
        StoreSetting(entry->startSetting, entry->factoryStart);
        StoreSetting(entry->startSetting + 1, entry->factoryEnd);
    }
    if (request.futureFiles) {
        StoreSetting(entry->startSetting, request.value[0]);
        StoreSetting(entry->startSetting + 1, request.value[1]);
    }
    if (request.applyToAll)
        m_pScore->SetAccelerandoProperties(*m_pTransaction, request.value[0], request.value[1], kind);
    else
        line->ChangeBeginEndValues(*m_pTransaction, request.value[0], request.value[1]);
    UpdateAfterEdit();
    return true;
}

bool CScoreEditor::EditDynamicMarkProperties(CDynaSymbolChunk* mark) {
    if (!mark || !m_pTransaction || !m_pView) return false;
    const int kind = mark->GetKind();
    // The setting id is computed from the kind, so a kind out of range must not reach the
    // settings. Such a mark shows the factory velocity as the user default, and reset and future
    // files are ignored for it.
    const bool known = kind >= 0 && kind < CDynaSymbolChunk::kKinds;
    const std::int32_t factory = ly::DefaultDynamicVelocity(kind);
    const std::int32_t setting = CDynaSymbolChunk::kVolumeSettingBase + kind;
    TwoSlider request;
    request.title = Text(61459);
    request.label[1] = Text(61461);
    request.hidden[0] = true;
    request.minimum = 10;
    request.maximum = 127;
    request.value[1] = mark->GetVolume();
    request.applyToAllText = Text(61460);
    // Preset before the dialog runs: unless the answer clears it, the volume goes to every mark of
    // this kind.
    request.applyToAll = true;
    request.userDefault[1] = known ? ly::ProgramSettingIntOr(setting, factory) : factory;
    request.factoryDefault[1] = factory;
    request.nameShown = true;
    request.name = mark->GetText();
    if (!m_pView->RunTwoSliderDialog(request)) return false;
    const std::int32_t volume = request.value[1];
    if (known && request.reset) StoreSetting(setting, factory);
    if (known && request.futureFiles) StoreSetting(setting, volume);
    {
        // Groups the renaming and the volume change under one undo name, so that a single undo
        // takes both back.
        ly::EditScope scope(*m_pTransaction, CDynaSymbolChunk::kChangeName);
        // The name is changed on this mark alone, even when the volume is applied to all, and only
        // when it differs from the present text.
        if (request.name != mark->GetText()) mark->SetUncommonName(*m_pTransaction, request.name);
        if (request.applyToAll)
            m_pScore->SetDynamicSymbolProperties(*m_pTransaction, volume, kind);
        else
            mark->SetVolume(*m_pTransaction, volume);
    }
    UpdateAfterEdit();
    return true;
}

bool CScoreEditor::EditTempoWordProperties(CTempoSymbolChunk* word) {
    if (!word || !m_pTransaction || !m_pView) return false;
    const int kind = word->GetKind();
    const std::int32_t scoreTempo = m_pScore->GetDefaultQuarterBpm();
    const std::int32_t factory = FactoryTempoWord(kind, *m_pScore);
    // "a tempo" without a user's tempo of its own follows the score.
    std::int32_t user = GetTempoWordDefault(kind);
    // With no stored tempo for "a tempo" and a score at 96, GetTempoWordDefault gives 0 and the
    // user default becomes 96. A negative value is replaced the same way.
    if (user <= 0) user = factory;
    TwoSlider request;
    request.title = Text(61456);
    request.label[1] = Text(61455);
    request.hidden[0] = true;
    request.minimum = 20;
    request.maximum = 400;
    // A word's tempo of 0 means that it follows the score. The slider needs a real number, so it
    // shows the score's tempo, while the ticked box carries the actual state.
    request.value[1] = word->GetTempo() != 0 ? word->GetTempo() : scoreTempo;
    request.checkText = Text(kBackToDefaultText);
    request.checkShown = true;
    request.checked = word->GetTempo() == 0;
    request.applyToAllText = Text(61458);
    request.applyToAll = true;
    request.userDefault[1] = user;
    request.factoryDefault[1] = factory;
    request.nameShown = true;
    request.name = word->GetText();
    if (!m_pView->RunTwoSliderDialog(request)) return false;
    // "Back to default" ticked: the word follows the score's tempo again.
    const std::int32_t tempo = request.checked ? 0 : request.value[1];
    // Done before the store for future files, so that a tempo chosen for future files replaces the
    // factory value when both are asked for.
    if (request.reset) SetTempoWordDefault(kind, factory);
    // A word given back to the score's tempo leaves the user's default as it is.
    if (request.futureFiles && !request.checked) SetTempoWordDefault(kind, tempo);
    {
        ly::EditScope scope(*m_pTransaction, CScore::kTempoPropertiesName);
        if (request.name != word->GetText()) word->SetUncommonName(*m_pTransaction, request.name);
        // Here a tempo of 0 is passed on as it is, to one word or to all of its kind, and means
        // following the score, not a speed of zero.
        if (request.applyToAll)
            m_pScore->SetTempoProperties(*m_pTransaction, tempo, kind);
        else
            word->ChangeTempo(*m_pTransaction, tempo);
    }
    UpdateAfterEdit();
    return true;
}

// ---------------------------------------------------------------- metronome marks, arpeggios, trills

bool CScoreEditor::EditTempoMarkProperties(CTempoMarkChunk* mark) {
    // A mark that is not shown has no dialog; the call returns false as if cancelled.
    if (!mark || !mark->IsShown() || !m_pTransaction || !m_pView) return false;
    ly::IScoreEditorHost::TempoRequest request;
    // Fills the beat unit, dots and tempo of the request in place, and the same three fields bring
    // the answers back.
    mark->GetTempo(request.beatUnit, request.dots, request.tempo);
    if (!m_pView->RunTempoDialog(request)) return false;
    mark->ChangeTempo(*m_pTransaction, request.beatUnit, request.dots, request.tempo);
    UpdateAfterEdit();
    return true;
}

bool CScoreEditor::EditArpeggioProperties(CArpeggioChunk* arpeggio) {
    if (!arpeggio || !m_pTransaction || !m_pView) return false;
    ly::IScoreEditorHost::ArpeggioRequest request;
    request.style = arpeggio->GetStyle();
    request.userDefault = ly::ProgramSettingIntOr(kArpeggioSetting, kDefaultArpeggioStyle);
    if (!m_pView->RunArpeggioDialog(request)) return false;
    {
        ly::EditScope scope(*m_pTransaction, kArpeggioPropertiesName);
        // Both branches stay inside the scope, so changing one arpeggio and changing many appear
        // under the same undo name.
        if (request.applyToAll)
            m_pScore->ApplyToPartStaves(*m_pTransaction, request.style);
        else
            arpeggio->ChangeStyle(*m_pTransaction, request.style);
    }
    if (request.reset) StoreSetting(kArpeggioSetting, kDefaultArpeggioStyle);
    if (request.futureFiles) StoreSetting(kArpeggioSetting, request.style);
    UpdateAfterEdit();
    return true;
}

bool CScoreEditor::EditTrillProperties(CTrillChunkData* trill) {
    if (!trill || !m_pTransaction || !m_pView) return false;
    ly::IScoreEditorHost::TrillRequest request;
    request.level = trill->GetTrillValue();
    // Only the low six bits are the level, giving 0 to 63. The answer is masked the same way
    // below, so what is stored and what is applied always fit; a 70 would come out as 6.
    request.userDefault = ly::ProgramSettingIntOr(kTrillSetting, kDefaultTrillLevel) & 0x3F;
    if (!m_pView->RunTrillDialog(request)) return false;
    const std::int32_t level = request.level & 0x3F;
    if (request.reset) StoreSetting(kTrillSetting, kDefaultTrillLevel);
    if (request.futureFiles) StoreSetting(kTrillSetting, level);
    if (request.applyToAll)
        m_pScore->SetTrillProperties(*m_pTransaction, level);
    else
        trill->ChangeValue(*m_pTransaction, level);
    UpdateAfterEdit();
    return true;
}

// ---------------------------------------------------------------- notes and rests

bool CScoreEditor::EditNoteProperties(CChunk* chunk) {
    if (!m_pTransaction || !m_pView) return false;
    // The chunk may be a head, a stem or a rest. A head is traded for its stem, because type, dots
    // and articulations belong to the whole chord. A null chunk, or a head without a stem, leaves
    // no duration and ends the handler.
    auto* head = dynamic_cast<CNoteChunk*>(chunk);
    auto* rest = dynamic_cast<CRestChunk*>(chunk);
    CStemChunk* chord = head ? head->GetStem() : dynamic_cast<CStemChunk*>(chunk);
    CDurationChunk* duration = chord ? static_cast<CDurationChunk*>(chord) : rest;
    if (!duration) return false;

    using Request = ly::IScoreEditorHost::NoteRequest;
    Request request;
    request.rest = chord == nullptr;
    const int type = duration->GetDurationType();
    // The dialog counts note types from 0, the score from 1; the answer is shifted back by one
    // after the dialog.
    request.typeIndex = type - 1;
    request.dots = duration->GetDots();
    // Head shape is offered only when a head itself was hit and its type is at least kHalf.
    // Otherwise the request keeps its initial value; the test for a non-negative answer further
    // down guards the change.
    if (head && type >= CDurationChunk::kHalf) request.headShape = head->GetHeadShape();
    if (chord && type >= CDurationChunk::kEighth)
        request.halfBeam = chord->GetParam(CStemChunk::kParamBeamletRight);
    StemArticulations block;
    if (chord) {
        block = chord->GetArticulations();
        const auto& b = block.bytes;
        // A tab appears only for an articulation that the chord already has; the dialog adjusts
        // how it plays and does not add it.
        request.tabs[Request::kAccents].shown = b[StemArticulations::kAccent] != 0;
        request.tabs[Request::kStaccato].shown = b[StemArticulations::kStaccato] != 0;
        request.tabs[Request::kTenuto].shown = b[StemArticulations::kTenuto] != 0;
        // A turn uses both accidentals, so it shows both fields. An inverted mordent shows only
        // the first and a mordent only the second.
        const bool turn = b[StemArticulations::kTurn] != 0;
        request.ornamentShown[0] = turn || b[StemArticulations::kInvertedMordent] != 0;
        request.ornamentShown[1] = turn || b[StemArticulations::kMordent] != 0;
        request.ornament[0] = b[StemArticulations::kOrnamentAccidental1];
        request.ornament[1] = b[StemArticulations::kOrnamentAccidental2];
    }
    // Read from the duration, not from the stem, since a rest can carry a fermata as well. It is
    // the only tab a rest can show.
    request.tabs[Request::kFermata].shown = duration->GetFermata() != 0;
    for (int t = 0; t < Request::kTabs; ++t) {
        request.tabs[t].value = duration->GetParam(kNoteTabs[t].param);
        request.tabs[t].userDefault = ly::ProgramSettingIntOr(kNoteTabs[t].setting, kNoteTabs[t].factory);
    }
    if (!m_pView->RunNoteDialog(request)) return false;

    CMeasure* measure = duration->GetMeasure();
    {
        ly::EditScope scope(*m_pTransaction, kPropertiesName);
        // Each change is made only when the answer is valid and differs from the present state, so
        // confirming an untouched dialog does not rewrite these values.
        if (head && request.headShape >= 0 && request.headShape != head->GetHeadShape())
            head->ChangeHeadShape(*m_pTransaction, request.headShape);
        if (chord && request.halfBeam >= 0 &&
            request.halfBeam != chord->GetParam(CStemChunk::kParamBeamletRight))
            chord->ChangeParam(*m_pTransaction, CStemChunk::kParamBeamletRight, request.halfBeam);
        const int newType = request.typeIndex + 1;
        // An invalid type is ignored and the old one kept, while dots are clamped into range
        // instead.
        const bool retyped = CDurationChunk::IsValidType(newType) && newType != type;
        const int dots = std::clamp(request.dots, 0, CDurationChunk::kMaxDots);
        const bool redotted = dots != duration->GetDots();
        if (retyped) duration->ChangeType(*m_pTransaction, newType);
        if (redotted) duration->ChangeDots(*m_pTransaction, dots, false);
        // Beaming and spacing depend on the final duration, so they run once, after both type and
        // dots are set, and only if one of them changed. Each also needs its automatic mode
        // switched on in the palettes.
        if (retyped || redotted) {
            const std::uint32_t mode = g_paletteSet.GetModeFlags();
            if (measure && (mode & MODE_AUTO_BEAMING)) measure->Rebeam(*m_pTransaction);
            if (CSystem* bar = CSystem::OfMeasure(measure); bar && (mode & MODE_AUTO_SPACING))
                bar->Respace(*m_pTransaction);
        }
        for (int t = 0; t < Request::kTabs; ++t) {
            const Request::TabState& tab = request.tabs[t];
            // Hidden tabs are skipped entirely, so their values reach neither the score nor the
            // settings.
            if (!tab.shown) continue;
            if (tab.changed) {
                // The fermata is the one tab that applies beyond stems, as rests have it too. It
                // therefore passes true as the last argument of the score operation, the other
                // three false.
                const bool stemsOnly = t != Request::kFermata;
                if (tab.applyToAll)
                    m_pScore->ApplyStaffOperationFourValues(*m_pTransaction, kNoteTabs[t].param, tab.value,
                                                            true, !stemsOnly);
                else if (tab.value != duration->GetParam(kNoteTabs[t].param))
                    duration->ChangeParam(*m_pTransaction, kNoteTabs[t].param, tab.value);
            }
            // The defaults are handled apart from the changed flag: a user can store a value for
            // future files without altering this note. Reset again comes first.
            if (tab.reset) StoreSetting(kNoteTabs[t].setting, kNoteTabs[t].factory);
            if (tab.futureFiles) StoreSetting(kNoteTabs[t].setting, tab.value);
        }
        if (chord) {
            // The block is read anew instead of reusing the copy taken before the dialog, so
            // articulation changes made by the steps above are kept. Only the two accidental bytes
            // are replaced.
            StemArticulations changed = chord->GetArticulations();
            changed.bytes[StemArticulations::kOrnamentAccidental1] = std::uint8_t(request.ornament[0]);
            changed.bytes[StemArticulations::kOrnamentAccidental2] = std::uint8_t(request.ornament[1]);
            if (!(changed == chord->GetArticulations())) chord->ChangeArticulations(*m_pTransaction, changed);
        }
    }
    UpdateAfterEdit();
    return true;
}

// ---------------------------------------------------------------- signatures and barlines

bool CScoreEditor::EditKeySignatureProperties(CKeySignatureChunk* key) {
    if (!key || !m_pTransaction || !m_pView) return false;
    ly::IScoreEditorHost::KeySignatureRequest request;
    const int count = key->GetCount();
    // The index runs from seven flats at 0 through no accidentals at 7 to seven sharps at 14.
    // Three flats give 4 and three sharps give 10.
    request.index = count == 0 ? 7 : key->GetKind() == CKeySignatureChunk::kFlats ? 7 - count : 7 + count;
    request.hideCourtesy = !key->ShowsCourtesy();
    if (!m_pView->RunKeySignatureDialog(request)) return false;
    // Clamped so that the count derived below stays within 0 to 7; index 4 turns back into 3, and
    // being below 7 it means flats.
    const int index = std::clamp(request.index, 0, 14);
    const int newCount = std::abs(index - 7);
    // No accidentals is kind 0, as the key tools make it.
    const int kind = newCount == 0 ? 0 : index < 7 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps;
    {
        ly::EditScope scope(*m_pTransaction, kPropertiesName);
        // The dialog asks whether to hide the courtesy signature, the symbol stores whether it
        // shows one, so the flag is negated here and when the request is filled.
        key->Change(*m_pTransaction, newCount, kind, !request.hideCourtesy);
    }
    if (m_pPart)
        if (CSystemManager* grid = m_pPart->GetGrid()) grid->RecomputeAllTimes();
    UpdateAfterEdit();
    return true;
}

bool CScoreEditor::EditTimeSignatureProperties(CTimeSignatureChunk* time) {
    if (!time || !m_pTransaction || !m_pView) return false;
    ly::IScoreEditorHost::TimeSignatureRequest request;
    request.numerator = time->GetNumerator();
    request.denominator = time->GetDenominator();
    request.hideCourtesy = !time->ShowsCourtesy();
    if (!m_pView->RunTimeSignatureDialog(request)) return false;
    {
        ly::EditScope scope(*m_pTransaction, kPropertiesName);
        time->Change(*m_pTransaction, request.numerator, request.denominator, !request.hideCourtesy);
    }
    // A new meter can move the start of everything after it, so the times of the whole grid are
    // computed again once the change is complete and before the view is updated.
    if (m_pPart)
        if (CSystemManager* grid = m_pPart->GetGrid()) grid->RecomputeAllTimes();
    UpdateAfterEdit();
    return true;
}

bool CScoreEditor::EditBarlineProperties(CBarlineChunk* barline, bool lineEdge, std::int32_t x) {
    if (!barline || !m_pTransaction || !m_pView) return false;
    // Runs before the bar after this barline is looked up, so the dialog is filled from the
    // checked layout.
    CheckLayoutStamp();
    CSystem* next = barline->GetBarAfter();
    const int kind = barline->GetKind();
    ly::IScoreEditorHost::BarlineRequest request;
    // Playback is a property of the bar that follows, not of the barline. Choice 0 stands for a
    // set flag and choice 1 for a cleared one; without a following bar it shows 1 and is disabled.
    request.playback = next && next->GetMidiFlag() != 0 ? 0 : 1;
    request.playbackEnabled = next && m_pScore->GetPreferenceInt(kPlayAsWrittenSetting, 0) != 1;
    // The barline keeps its options as numbered parameters: 1 is invisible, 2 the layout and 3 the
    // repeat count. The same numbers are used for writing below.
    request.layout = barline->GetParam(2);
    request.invisible = barline->GetParam(1) != 0;
    request.repeatEnabled = kind == 4 || kind == 6 || kind == 7 || kind == 8;
    // A stored count without an entry (below 2, above 8) is shown unchosen and kept.
    request.repeatIndex = barline->GetParam(3) - 2;
    // A barline at the edge of a line has nothing to split off there, and without a current line
    // there is nothing to split.
    request.splitEnabled = !lineEdge && m_pLine;
    if (!m_pView->RunBarlineDialog(request)) return false;
    {
        ly::EditScope scope(*m_pTransaction, kPropertiesName);
        // The enabling conditions are tested again on the answers, so a value returned for a
        // disabled control has no effect.
        if (request.playbackEnabled && next) {
            const int flag = request.playback == 0 ? 1 : 0;
            if (flag != next->GetMidiFlag()) next->SetFavSysParam(*m_pTransaction, 5, flag);
        }
        if (request.layout != barline->GetParam(2)) barline->ChangeParam(*m_pTransaction, 2, request.layout);
        // The parameter is compared as a number, so the flag is turned into 0 or 1 first.
        if (int(request.invisible) != barline->GetParam(1))
            barline->ChangeParam(*m_pTransaction, 1, request.invisible ? 1 : 0);
        // Entries 0 to 6 stand for 2 to 8 repeats: a stored 3 is shown as entry 1, and choosing
        // entry 4 writes 6. An index outside the list leaves the stored count untouched.
        if (request.repeatEnabled && request.repeatIndex >= 0 && request.repeatIndex <= 6 &&
            request.repeatIndex + 2 != barline->GetParam(3))
            barline->ChangeParam(*m_pTransaction, 3, request.repeatIndex + 2);
        // Splitting comes last, after the barline's own parameters have been written.
        if (request.split && request.splitEnabled && m_pLine)
            m_pLine->SplitAtBarline(*m_pTransaction, *barline, x);
    }
    if (m_pPart)
        if (CSystemManager* grid = m_pPart->GetGrid()) grid->RecomputeAllTimes();
    UpdateAfterEdit();
    return true;
}

// ---------------------------------------------------------------- staves and tuplets

bool CScoreEditor::EditStaffProperties(CStaff* staff, LineStaff* row, ScoreLine* line) {
    if (!staff || !m_pTransaction || !m_pView) return false;
    CPart* part = staff->GetPart();
    CSystemManager* grid = part ? part->GetGrid() : nullptr;
    if (!grid) return false;
    ly::IScoreEditorHost::StaffRequest request;
    request.name = staff->GetName();
    // A row means that the staff is drawn on this line, so the dialog starts with it shown. The
    // row also supplies the spacing to copy, which is why line spacing is disabled without one.
    request.show = row ? 1 : 0;
    request.lineSpacingEnabled = row != nullptr;
    if (!m_pView->RunStaffDialog(request)) return false;

    // The bars of the scope: all, from the line's first bar on, or the line's bars.
    const int scope = std::clamp(request.scope, 0, 3);
    // Both ends are bar indexes and inclusive. With 40 bars and a line holding bars 8 to 11,
    // scopes 0 and 1 give 0 to 39, scope 2 gives 8 to 39 and scope 3 gives 8 to 11.
    int from = 0, to = grid->GetSystemCount() - 1;
    CSystem* first = line ? BarOf(line->GetFirstBar()) : nullptr;
    CSystem* last = line ? BarOf(line->GetLastBar()) : nullptr;
    if (scope >= 2 && first) from = first->GetIndex();
    if (scope == 3 && last) to = last->GetIndex();
    std::vector<CStaff*> staves;
    // Only scope 0 reaches the other staves. Scopes 1 to 3 keep to the staff that was clicked and
    // differ in the range of bars alone.
    if (scope == 0)
        staves = grid->GetStaves();
    else
        staves.push_back(staff);

    {
        ly::EditScope editScope(*m_pTransaction, kStaffPropertiesName);
        // Makes the distance of the clicked row the minimum for the chosen staves and bars. Staves
        // of any ossia kind other than kNormal are left out.
        if (request.lineSpacing && row)
            for (CStaff* s : staves)
                if (s && s->GetOssiaKind() == CStaff::kNormal)
                    s->SetMinSpaceRange(*m_pTransaction, row->GetLineDistance(), from, to);
        if (request.visibility && request.show == 1) {
            for (CStaff* s : staves)
                if (s) s->ShowMeasureRange(*m_pTransaction, from, to, true);
        } else if (request.visibility) {
            // Scope 0 hides this staff on every line, as scope 1 does.
            if (scope == 3 && row)
                row->DeleteStaff(*m_pTransaction);
            else if (scope == 2 && first)
                part->DeleteStaffRowsFrom(*m_pTransaction, staff, first->GetIndex());
            else if (scope <= 1)
                part->DeleteStaffRowsFrom(*m_pTransaction, staff, 0);
        }
        // Bars per line belong to the part, so this uses only the bar range and ignores which
        // staves were chosen. The count is held between 1 and 20.
        if (request.setMeasures)
            part->SetBarsPerLine(*m_pTransaction, from, to, std::clamp(request.measures, 1, 20));
    }
    // The row may have been deleted above, so neither it nor the line is used from here on; the
    // part lays itself out anew instead.
    part->Reformat();
    CheckLayoutStamp();
    return true;
}

bool CScoreEditor::EditTupletProperties(CTupletChunkData* tuplet) {
    if (!tuplet || !m_pTransaction || !m_pView) return false;
    ly::IScoreEditorHost::TupletRequest request;
    request.number = tuplet->GetNumber();
    request.ratio = tuplet->GetRatio();
    // Whether the ratio is shown is read from the text itself: "3:2" contains a colon and shows
    // it, "3" does not.
    request.hideRatio = tuplet->GetText().find(':') == std::string::npos;
    request.hideSymbol = tuplet->IsFlagged();
    if (!m_pView->RunTupletDialog(request)) return false;
    // Number and ratio are kept at 1 or more, so a zero or negative answer never reaches the
    // tuplet or its text.
    const int number = std::max(1, request.number);
    const int ratio = std::max(1, request.ratio);
    // For 3 and 2 the text is "3" with the ratio hidden and "3:2" otherwise, the form that the
    // colon test above recognises the next time.
    const std::string text =
        request.hideRatio ? std::to_string(number) : std::to_string(number) + ":" + std::to_string(ratio);
    {
        ly::EditScope scope(*m_pTransaction, kPropertiesName);
        tuplet->ChangeData(*m_pTransaction, number, ratio, text);
        // Hiding has its own scope: 1 hands the choice to the staff for a run of tuplets with this
        // number and ratio, starting from this one. Otherwise only this tuplet changes, and only
        // if its state differs.
        if (request.hideScope == 1) {
            if (CStaff* staff = tuplet->GetStaff())
                staff->ApplyToTupletRun(*m_pTransaction, number, ratio, tuplet, request.hideSymbol);
        } else if (tuplet->IsFlagged() != request.hideSymbol) {
            tuplet->Hide(*m_pTransaction, request.hideSymbol);
        }
        // The text scope is separate from the hide scope, so the new text can go to the score's
        // tuplets while hiding stays with this one, or the other way round.
        if (request.textScope == 1) m_pScore->SetTupletText(*m_pTransaction, number, ratio, text);
    }
    UpdateAfterEdit();
    // Number and ratio determine how long the notes under the tuplet last, so later times must be
    // computed again.
    if (m_pPart)
        if (CSystemManager* grid = m_pPart->GetGrid()) grid->RecomputeAllTimes();
    CheckLayoutStamp();
    return true;
}
