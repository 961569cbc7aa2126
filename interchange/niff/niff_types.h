/*
 * Binds each four-character id and tag number to its byte length at compile time, so code picks a
 * type instead of passing sizes. The aliases hold no logic of their own: finchunk, chk_RiffInfo
 * and fintag do the work. A short form and its long form share one id or number, so only the
 * length tells them apart. The difference shows how many string offsets grow by 2 bytes: "part"
 * goes from 10 to 14, so it has two, and "fntd" from 9 to 11, so it has one.
 */
#pragma once
// The concrete chunk and tag classes of NIFF and FFIN files: each chunk class with fixed data is
// finchunk over its id and its fixed length (the classes with an "l" are the long forms of "6b",
// whose string offsets take 4 bytes instead of 2); each tag class is fintag over its number and
// its value length.
#include <cstdint>

#include "interchange/niff/chk_length_tbl.h"
#include "interchange/niff/chk_riff_info.h"
#include "interchange/niff/chk_string_tbl.h"
#include "interchange/niff/finchunk.h"
#include "interchange/niff/fintag.h"
#include "records/typetags.h"

namespace niff {

// ---------------------------------------------------------------- list types and form types
inline constexpr std::uint32_t kFormNiff = MakeTypeTag("NIFF");
// The second form type beside NIFF; chunks and tags of both kinds of file come from the one set of
// classes below.
inline constexpr std::uint32_t kFormFfin = MakeTypeTag("FFIN");
// RIFX is the RIFF variant whose numbers stand most significant byte first, which is the order
// PutBigEndian writes. Under the id "RIFF" a reader would take every size in reverse byte order.
inline constexpr std::uint32_t kRiffx = MakeTypeTag("RIFX");
// Codes compare as whole 32-bit numbers, so the case of each letter counts.
inline constexpr std::uint32_t kSetupList = MakeTypeTag("setp");
// A list type is not a chunk id: in RIFF it follows the "LIST" id and the size, and the list's
// chunks come after it.
inline constexpr std::uint32_t kDataList = MakeTypeTag("data");
// Easily mixed up with "part", the id of the part description chunks.
inline constexpr std::uint32_t kPartsList = MakeTypeTag("prts");
// Differs only in its last letter from "fntd", the id of a font description chunk.
inline constexpr std::uint32_t kFontsList = MakeTypeTag("fnts");
// The standard RIFF list for texts about the file. The chunk classes over chk_RiffInfo carry ids
// of this list; they name no fixed length.
inline constexpr std::uint32_t kInfoList = MakeTypeTag("INFO");
// The matching header chunk has the id "pghd" and no fixed data, so what it says must come in
// tags.
inline constexpr std::uint32_t kPageList = MakeTypeTag("page");
// Its header chunk is "syhd", again with a fixed length of 0.
inline constexpr std::uint32_t kSystemList = MakeTypeTag("syst");
// Its header chunk is "sthd", also with a fixed length of 0.
inline constexpr std::uint32_t kStaffList = MakeTypeTag("staf");
// Not the same code as "stfg", which is the chunk chk_StaffGrp with 5 fixed bytes.
inline constexpr std::uint32_t kGroupList = MakeTypeTag("grup");

// ---------------------------------------------------------------- chunks
using chk_FFINInfo = finchunk<MakeTypeTag("nnfo"), 14>;
using chk_PartDescr = finchunk<MakeTypeTag("part"), 10>;
using chk_lPartDescr = finchunk<MakeTypeTag("part"), 14>;
using chk_FontDescr = finchunk<MakeTypeTag("fntd"), 9>;
using chk_lFontDescr = finchunk<MakeTypeTag("fntd"), 11>;
using chk_IART = chk_RiffInfo<MakeTypeTag("IART")>;
using chk_ICOP = chk_RiffInfo<MakeTypeTag("ICOP")>;
using chk_IENG = chk_RiffInfo<MakeTypeTag("IENG")>;
using chk_INAM = chk_RiffInfo<MakeTypeTag("INAM")>;
using chk_ISFT = chk_RiffInfo<MakeTypeTag("ISFT")>;
using chk_PageHdr = finchunk<MakeTypeTag("pghd"), 0>;
using chk_SystemHdr = finchunk<MakeTypeTag("syhd"), 0>;
using chk_StaffGrp = finchunk<MakeTypeTag("stfg"), 5>;
using chk_StaffHdr = finchunk<MakeTypeTag("sthd"), 0>;
using chk_TimeSlice = finchunk<MakeTypeTag("tmsl"), 5>;
using chk_Notehead = finchunk<MakeTypeTag("note"), 6>;
using chk_Stem = finchunk<MakeTypeTag("stem"), 0>;
using chk_Rest = finchunk<MakeTypeTag("rest"), 6>;
using chk_Accidental = finchunk<MakeTypeTag("acdl"), 1>;
using chk_AugmnDot = finchunk<MakeTypeTag("augd"), 0>;
using chk_Articln = finchunk<MakeTypeTag("artc"), 2>;
using chk_Ornament = finchunk<MakeTypeTag("ornm"), 2>;
using chk_Parenthesis = finchunk<MakeTypeTag("pren"), 1>;
using chk_Tremolo = finchunk<MakeTypeTag("tmlo"), 2>;
using chk_Barline = finchunk<MakeTypeTag("barl"), 4>;
using chk_RepeatSign = finchunk<MakeTypeTag("rept"), 3>;
using chk_Clef = finchunk<MakeTypeTag("clef"), 3>;
using chk_KeySgn = finchunk<MakeTypeTag("keys"), 1>;
using chk_TimeSgn = finchunk<MakeTypeTag("time"), 2>;
using chk_Beam = finchunk<MakeTypeTag("beam"), 2>;
using chk_Slur = finchunk<MakeTypeTag("slur"), 0>;
using chk_Tie = finchunk<MakeTypeTag("tie "), 0>;
using chk_Tuplet = finchunk<MakeTypeTag("tupl"), 0>;
using chk_Glissando = finchunk<MakeTypeTag("glis"), 0>;
using chk_Arpeggio = finchunk<MakeTypeTag("arpg"), 1>;
using chk_Hairpin = finchunk<MakeTypeTag("hrpn"), 1>;
using chk_Dynamic = finchunk<MakeTypeTag("dynm"), 1>;
using chk_Fingering = finchunk<MakeTypeTag("fing"), 1>;
using chk_PedalPiano = finchunk<MakeTypeTag("pdlp"), 1>;
using chk_Lyric = finchunk<MakeTypeTag("lyrc"), 3>;
using chk_lLyric = finchunk<MakeTypeTag("lyrc"), 5>;
using chk_Text = finchunk<MakeTypeTag("text"), 2>;
using chk_lText = finchunk<MakeTypeTag("text"), 4>;
using chk_Tempo = finchunk<MakeTypeTag("tmpo"), 8>;
using chk_lTempo = finchunk<MakeTypeTag("tmpo"), 10>;
using chk_OctaveSign = finchunk<MakeTypeTag("octv"), 5>;
using chk_lOctaveSign = finchunk<MakeTypeTag("octv"), 7>;
using chk_GuitarGrid = finchunk<MakeTypeTag("gtgr"), 4>;
using chk_lGuitarGrid = finchunk<MakeTypeTag("gtgr"), 6>;
using chk_ChordSymbol = finchunk<MakeTypeTag("chrd"), 2>;
using chk_lChordSymbol = finchunk<MakeTypeTag("chrd"), 4>;

// ---------------------------------------------------------------- tags
using tag_AbsPlace = fintag<1, 4>;
using tag_AlterEnd = fintag<2, 1>;
using tag_AnchorOvr = fintag<3, 4>;
using tag_BezierIn = fintag<5, 4>;
using tag_BezierOut = fintag<6, 4>;
using tag_FontID = fintag<13, 2>;
using tag_GraceNote = fintag<14, 4>;
using tag_Height = fintag<17, 2>;
using tag_ID = fintag<18, 2>;
using tag_Invisible = fintag<19, 0>;
using tag_LogPlace = fintag<22, 3>;
using tag_LyricVOff = fintag<23, 3>;
using tag_MEndSys = fintag<25, 0>;
using tag_MStartSys = fintag<26, 0>;
using tag_NumFlags = fintag<27, 1>;
using tag_NumNodes = fintag<28, 2>;
using tag_PartID = fintag<32, 2>;
using tag_RefPointOvr = fintag<33, 4>;
using tag_Slashed = fintag<37, 0>;
using tag_SmallSize = fintag<38, 0>;
using tag_StaffName = fintag<41, 0>;
using tag_TieDir = fintag<44, 1>;
using tag_TupletDes = fintag<45, 10>;
using tag_VoiceID = fintag<47, 2>;
using tag_Width = fintag<48, 2>;
using tag_MultiSPart = fintag<160, 2>;
using tag_SPartID = fintag<161, 4>;
using tag_lSPartID = fintag<161, 6>;

}  // namespace niff
