/*
 * Pairs a performance group kind with a score symbol and builds the object that changes how that
 * symbol's notes are played. The two CScoreMidiRenderer methods at the end forward to the free
 * functions above them, one for marks on a chord and one for spanning symbols. The symbol's
 * dynamic type is checked before a group is built around its pointer, so callers must expect null
 * for an unsuitable symbol or an unhandled kind.
 */
#include "midi/performance/articulation_groups.h"
#include "midi/performance/groups.h"
#include "midi/performance/line_groups.h"
#include "midi/performance/score_renderer.h"
#include "midi/performance/tempo_groups.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/duration.h"
#include "symbols/dynamics_lines.h"
#include "symbols/glissando.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"

using Kind = ly::PerformanceGroupKind;

std::unique_ptr<ly::IMidiPerformanceGroup> MakeChordGroup(Kind kind, int argument,
                                                          ly::IDurationChunk& chord) {
    // Tested before the stem cast because a fermata accepts any CDurationChunk, while the kinds in
    // the switch need a CStemChunk.
    if (kind == Kind::kFermata) {
        auto* chunk = dynamic_cast<CDurationChunk*>(&chord);
        return chunk ? std::make_unique<CMidiFermata>(chunk) : nullptr;
    }
    auto* stem = dynamic_cast<CStemChunk*>(&chord);
    if (!stem) return nullptr;
    switch (kind) {
        case Kind::kStaccato:
            return std::make_unique<CMidiStaccatoTenuto>(kGroupStaccato, stem);
        case Kind::kTenuto:
            return std::make_unique<CMidiStaccatoTenuto>(kGroupTenuto, stem);
        case Kind::kAccent:
            // For an accent the argument is itself the group kind; values outside kGroupSforzato
            // to kGroupAccent, both ends included, give no group.
            if (argument < kGroupSforzato || argument > kGroupAccent) return nullptr;
            return std::make_unique<CMidiAccent>(argument, stem);
        case Kind::kMordent:
            // Any non-zero argument picks the inverted mordent.
            return std::make_unique<CMidiMordent>(argument ? kGroupInvertedMordent : kGroupMordent, stem);
        case Kind::kTremolo:
            return std::make_unique<CMidiTremolo>(stem, argument);
        case Kind::kTurn:
            return std::make_unique<CMidiTurn>(stem);
        default:
            return nullptr;
    }
}

namespace {

// Source is the class the symbol must have at run time for Group to be built on it; a symbol of
// another class gives null.
template <class Group, class Source>
std::unique_ptr<ly::IMidiPerformanceGroup> MakeFor(CScoreObject& source) {
    auto* data = dynamic_cast<Source*>(&source);
    return data ? std::make_unique<Group>(data) : nullptr;
}

}  // namespace

// The argument is left unnamed because no spanning kind uses it. Chord kinds passed here fall to
// the default and give null.
std::unique_ptr<ly::IMidiPerformanceGroup> MakeSpanGroup(Kind kind, int, CScoreObject& source) {
    switch (kind) {
        case Kind::kSlur:
            return MakeFor<CMidiSlur, CSlurChunkData>(source);
        case Kind::kAccelerando:
            return MakeFor<CMidiAccelerando, CTempoChunkData>(source);
        case Kind::kCrescendo:
            return MakeFor<CMidiCrescendo, CDynamicsChunkData>(source);
        case Kind::kTrill:
            return MakeFor<CMidiTrill, CTrillChunkData>(source);
        case Kind::kGlissando:
            return MakeFor<CMidiGlissando, CGlissChunkData>(source);
        case Kind::kAltTremolo:
            return MakeFor<CMidiAltTremolo, CLongTremoloChunkData>(source);
        case Kind::kArpeggio:
            return MakeFor<CMidiArpeggio, CArpeggioChunk>(source);
        default:
            return nullptr;
    }
}

namespace ly {

std::unique_ptr<IMidiPerformanceGroup> CScoreMidiRenderer::CreateGroup(PerformanceGroupKind kind,
                                                                       int argument, IDurationChunk& chord) {
    return MakeChordGroup(kind, argument, chord);
}

std::unique_ptr<IMidiPerformanceGroup> CScoreMidiRenderer::CreateSpanGroup(PerformanceGroupKind kind,
                                                                           int argument,
                                                                           CScoreObject& source) {
    return MakeSpanGroup(kind, argument, source);
}

}  // namespace ly
