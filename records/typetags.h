/*
 * Turns four-character names into 32-bit numbers at compile time, so that an object's type can be
 * compared, stored or used as a case label as one integer. Code names a type through the constants
 * in the tags namespace, and TypeTagText goes back from the number to the characters. TypeRank
 * gives the sort position, building its table on first use, so an earlier call to
 * BuildTypeTagOrder is optional. A changed spelling changes the number, and with it what is
 * written to and recognised in records.
 */
#pragma once
// Four-character type tags of score objects and their canonical sort rank.
#include <cstdint>
#include <string>

using TypeTag = std::uint32_t;

// The value of a four-character constant: first character in the most significant byte.
constexpr TypeTag MakeTypeTag(const char (&s)[5]) {
    // Going through uint8_t first keeps a negative char from being sign-extended over the higher
    // bytes. For "scor" the bytes 0x73, 0x63, 0x6F and 0x72 give 0x73636F72. The array parameter
    // has five places, four characters and the terminating zero, so a literal of another length
    // does not compile.
    return (TypeTag(std::uint8_t(s[0])) << 24) | (TypeTag(std::uint8_t(s[1])) << 16) |
           (TypeTag(std::uint8_t(s[2])) << 8) | TypeTag(std::uint8_t(s[3]));
}

// The four characters of a tag in reading order.
std::string TypeTagText(TypeTag tag);

// Number of tags in the rank table; tags outside it rank as this.
constexpr int kTypeRankTableSize = 73;

// Fills the rank table (idempotent; TypeRank builds it on first use as well).
void BuildTypeTagOrder();

// Rank of a tag, or kTypeRankTableSize for a tag outside the table.
int TypeRank(TypeTag tag);

// True for the tags whose records the native-file reader turns into objects.
bool IsFactoryTag(TypeTag tag);

namespace tags {
// The values must stay distinct, since switches over GetTypeTag use them as case labels and two
// equal labels would not compile.
constexpr TypeTag kScore = MakeTypeTag("scor");
constexpr TypeTag kPart = MakeTypeTag("part");
constexpr TypeTag kStaff = MakeTypeTag("staf");
constexpr TypeTag kSystem = MakeTypeTag("syst");
constexpr TypeTag kBarline = MakeTypeTag("brln");
constexpr TypeTag kMeasure = MakeTypeTag("meas");
constexpr TypeTag kVertical = MakeTypeTag("vert");
constexpr TypeTag kStem = MakeTypeTag("stem");
constexpr TypeTag kRest = MakeTypeTag("rest");
constexpr TypeTag kNote = MakeTypeTag("note");
constexpr TypeTag kClef = MakeTypeTag("clef");
// Related tags share their first three characters and differ in the last, so they differ in the
// low byte alone: "bea~" is 0x6265617E and "bea-" is 0x6265612D.
constexpr TypeTag kBeamPiece = MakeTypeTag("bea~");
constexpr TypeTag kBeamData = MakeTypeTag("bea-");
constexpr TypeTag kTempoSymbol = MakeTypeTag("temp");
// Shares "dyn" with the hairpin tags below, so a test on the first three characters would mix the
// two; compare the whole value.
constexpr TypeTag kDynamics = MakeTypeTag("dyns");
constexpr TypeTag kPedal = MakeTypeTag("pedl");
constexpr TypeTag kBreath = MakeTypeTag("brth");
constexpr TypeTag kRehearsal = MakeTypeTag("fing");
constexpr TypeTag kSlurPiece = MakeTypeTag("slu~");
constexpr TypeTag kSlurData = MakeTypeTag("slu-");
constexpr TypeTag kSlurStart = MakeTypeTag("slu[");
constexpr TypeTag kSlurEnd = MakeTypeTag("slu]");
constexpr TypeTag kTiePiece = MakeTypeTag("tie~");
constexpr TypeTag kTieData = MakeTypeTag("tie-");
constexpr TypeTag kGlissPiece = MakeTypeTag("gli~");
constexpr TypeTag kGlissData = MakeTypeTag("gli-");
constexpr TypeTag kHairpinPiece = MakeTypeTag("dyn~");
constexpr TypeTag kHairpinData = MakeTypeTag("dyn-");
constexpr TypeTag kHairpinStart = MakeTypeTag("dyn[");
constexpr TypeTag kHairpinEnd = MakeTypeTag("dyn]");
constexpr TypeTag kCrescendoPiece = MakeTypeTag("cre~");
constexpr TypeTag kCrescendoData = MakeTypeTag("cre-");
constexpr TypeTag kCrescendoStart = MakeTypeTag("cre[");
constexpr TypeTag kCrescendoEnd = MakeTypeTag("cre]");
constexpr TypeTag kAccelerandoPiece = MakeTypeTag("acc~");
constexpr TypeTag kAccelerandoData = MakeTypeTag("acc-");
constexpr TypeTag kAccelerandoStart = MakeTypeTag("acc[");
constexpr TypeTag kAccelerandoEnd = MakeTypeTag("acc]");
constexpr TypeTag kOctavePiece = MakeTypeTag("al8~");
constexpr TypeTag kOctaveData = MakeTypeTag("al8-");
constexpr TypeTag kOctaveStart = MakeTypeTag("al8[");
constexpr TypeTag kOctaveEnd = MakeTypeTag("al8]");
constexpr TypeTag kTrillPiece = MakeTypeTag("tri~");
constexpr TypeTag kTrillData = MakeTypeTag("tri-");
constexpr TypeTag kTrillStart = MakeTypeTag("tri[");
constexpr TypeTag kTrillEnd = MakeTypeTag("tri]");
constexpr TypeTag kTupletPiece = MakeTypeTag("tup~");
constexpr TypeTag kTupletData = MakeTypeTag("tup-");
constexpr TypeTag kTupletStart = MakeTypeTag("tup[");
constexpr TypeTag kTupletEnd = MakeTypeTag("tup]");
constexpr TypeTag kPedalLinePiece = MakeTypeTag("ped~");
// "ped-" and "ped~" share three characters with "pedl" and "ped^" too, so here as well only the
// fourth character tells the types apart.
constexpr TypeTag kPedalLineData = MakeTypeTag("ped-");
constexpr TypeTag kPedalStep = MakeTypeTag("ped^");
constexpr TypeTag kOssiaPiece = MakeTypeTag("oss~");
constexpr TypeTag kOssiaData = MakeTypeTag("oss-");
constexpr TypeTag kOssiaStart = MakeTypeTag("oss[");
constexpr TypeTag kOssiaEnd = MakeTypeTag("oss]");
constexpr TypeTag kGuitarChord = MakeTypeTag("guch");
constexpr TypeTag kTimeSignature = MakeTypeTag("tmsg");
constexpr TypeTag kKeySignature = MakeTypeTag("kysg");
constexpr TypeTag kJump = MakeTypeTag("repe");
constexpr TypeTag kArpeggio = MakeTypeTag("arpg");
constexpr TypeTag kText = MakeTypeTag("text");
constexpr TypeTag kChanPressure = MakeTypeTag("chpr");
constexpr TypeTag kKeyPressure = MakeTypeTag("kepr");
constexpr TypeTag kControlEvent = MakeTypeTag("ctrl");
constexpr TypeTag kPitchBend = MakeTypeTag("bend");
constexpr TypeTag kMetaEvent = MakeTypeTag("meta");
constexpr TypeTag kSysExEvent = MakeTypeTag("sysx");
constexpr TypeTag kExpression = MakeTypeTag("expr");
constexpr TypeTag kTremoloData = MakeTypeTag("tre-");
constexpr TypeTag kTremoloPiece = MakeTypeTag("tre~");
constexpr TypeTag kProgramChange = MakeTypeTag("pchg");
constexpr TypeTag kTempoMark = MakeTypeTag("temk");
constexpr TypeTag kVisiting = MakeTypeTag("vis~");
}  // namespace tags
