/*
 * Answers questions about record type tags from one table that pairs each tag with its rank. The
 * table is written in rank order, and RankTable keeps a copy sorted by tag, built on first use.
 * TypeRank and IsFactoryTag both search that copy through FindRank, so a new table entry affects
 * both answers.
 */
#include "records/typetags.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The rank is stored explicitly because sorting by tag loses the original order; an entry's index
// in the sorted copy says nothing about its rank.
struct RankEntry {
    TypeTag tag;
    int rank;
};

// The canonical order of the tags; ranks 38 to 41 are unused.
constexpr std::array<RankEntry, kTypeRankTableSize> kRankTable = {{
    {tags::kScore, 0},
    {tags::kPart, 1},
    {tags::kStaff, 2},
    {tags::kSystem, 3},
    {tags::kBarline, 4},
    {tags::kMeasure, 5},
    {tags::kVertical, 6},
    {tags::kStem, 7},
    {tags::kRest, 8},
    {tags::kNote, 9},
    {tags::kClef, 10},
    {tags::kBeamPiece, 11},
    {tags::kBeamData, 12},
    {tags::kTempoSymbol, 13},
    {tags::kDynamics, 14},
    {tags::kPedal, 15},
    {tags::kBreath, 16},
    {tags::kRehearsal, 17},
    {tags::kSlurPiece, 18},
    {tags::kSlurData, 19},
    {tags::kSlurStart, 20},
    {tags::kSlurEnd, 21},
    {tags::kTiePiece, 22},
    {tags::kTieData, 23},
    {tags::kGlissPiece, 24},
    {tags::kGlissData, 25},
    {tags::kHairpinPiece, 26},
    {tags::kHairpinData, 27},
    {tags::kHairpinStart, 28},
    {tags::kHairpinEnd, 29},
    {tags::kCrescendoPiece, 30},
    {tags::kCrescendoData, 31},
    {tags::kCrescendoStart, 32},
    {tags::kCrescendoEnd, 33},
    {tags::kAccelerandoPiece, 34},
    {tags::kAccelerandoData, 35},
    {tags::kAccelerandoStart, 36},
    {tags::kAccelerandoEnd, 37},
    {tags::kOctavePiece, 42},
    {tags::kOctaveData, 43},
    {tags::kOctaveStart, 44},
    {tags::kOctaveEnd, 45},
    {tags::kTrillPiece, 46},
    {tags::kTrillData, 47},
    {tags::kTrillStart, 48},
    {tags::kTrillEnd, 49},
    {tags::kTupletPiece, 50},
    {tags::kTupletData, 51},
    {tags::kTupletStart, 52},
    {tags::kTupletEnd, 53},
    {tags::kPedalLinePiece, 54},
    {tags::kPedalLineData, 55},
    {tags::kPedalStep, 56},
    {tags::kOssiaPiece, 57},
    {tags::kOssiaData, 58},
    {tags::kOssiaStart, 59},
    {tags::kOssiaEnd, 60},
    {tags::kGuitarChord, 61},
    {tags::kTimeSignature, 62},
    {tags::kKeySignature, 63},
    {tags::kJump, 64},
    {tags::kArpeggio, 65},
    {tags::kText, 66},
    {tags::kChanPressure, 67},
    {tags::kKeyPressure, 68},
    {tags::kControlEvent, 69},
    {tags::kPitchBend, 70},
    {tags::kMetaEvent, 71},
    {tags::kSysExEvent, 72},
    {tags::kExpression, 73},
    {tags::kTremoloData, 74},
    {tags::kTremoloPiece, 75},
    {tags::kProgramChange, 76},
}};

using SortedTable = std::array<RankEntry, kTypeRankTableSize>;

// The static is initialised once, even with concurrent first calls, and is constant afterwards, so
// pointers into it stay valid.
const SortedTable& RankTable() {
    static const SortedTable table = [] {
        SortedTable t = kRankTable;
        // Insertion sort by tag for binary search (built once).
        for (std::size_t i = 1; i < t.size(); ++i)
            for (std::size_t j = i; j > 0 && t[j - 1].tag > t[j].tag; --j) std::swap(t[j - 1], t[j]);
        return t;
    }();
    return table;
}

}  // namespace

// Takes the high byte first, so 0x454E4620 gives "ENF ". The result is four characters long
// whatever the bytes are, including zero or unprintable ones.
std::string TypeTagText(TypeTag tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = char((tag >> (24 - 8 * i)) & 0xFF);
    return s;
}

// Builds the sorted table ahead of time, so that a later lookup does not pay for the sort. Calling
// it is optional and repeating it does nothing more.
void BuildTypeTagOrder() { (void)RankTable(); }

namespace {
const RankEntry* FindRank(TypeTag tag) {
    const SortedTable& t = RankTable();
    auto it =
        std::lower_bound(t.begin(), t.end(), tag, [](const RankEntry& e, TypeTag v) { return e.tag < v; });
    // lower_bound yields the first entry not below the tag, which for an unknown tag is its larger
    // neighbour or the end, so equality must be tested.
    return it != t.end() && it->tag == tag ? &*it : nullptr;
}
}  // namespace

// An unknown tag gives the table size instead of an error.
int TypeRank(TypeTag tag) {
    const RankEntry* e = FindRank(tag);
    return e ? e->rank : kTypeRankTableSize;
}

bool IsFactoryTag(TypeTag tag) {
    // Tested first, so neither the rules below nor the table can refuse this tag.
    if (tag == tags::kTempoMark) return true;
    // These are refused even when they have a rank: kScore has rank 0, and the mask picks out the
    // tag's last character.
    if (tag == tags::kScore || (tag & 0xFF) == '~') return false;
    return FindRank(tag) != nullptr;
}
