/*
 * Writes the chunk header and then, for each of 41 chunk types, its id and its length; the virtual
 * IsLongForm chooses which of the two length columns is used.
 */
#include "interchange/niff/chk_length_tbl.h"

#include "records/typetags.h"

namespace niff {

// The number of entries is tied to kSize: 41 entries of two 4-byte words make 328 bytes, so adding
// one changes both. The two lengths are the short and the long form, as in "altg" with 3 and 5;
// where the forms agree, the number is repeated.
const LengthEntry kChunkLengths[41] = {
    {MakeTypeTag("acdl"), 1, 1},   {MakeTypeTag("altg"), 3, 5},   {MakeTypeTag("arpg"), 1, 1},
    {MakeTypeTag("artc"), 2, 2},   {MakeTypeTag("augd"), 0, 0},   {MakeTypeTag("barl"), 4, 4},
    {MakeTypeTag("beam"), 2, 2},   {MakeTypeTag("chrd"), 2, 4},   {MakeTypeTag("clef"), 3, 3},
    {MakeTypeTag("clt "), -1, -1}, {MakeTypeTag("dynm"), 1, 1},   {MakeTypeTag("fing"), 1, 1},
    {MakeTypeTag("fntd"), 9, 11},  {MakeTypeTag("glis"), 0, 0},   {MakeTypeTag("gtgr"), 4, 6},
    {MakeTypeTag("hrpn"), 1, 1},   {MakeTypeTag("keys"), 1, 1},   {MakeTypeTag("lyrc"), 3, 5},
    {MakeTypeTag("nnfo"), 14, 14}, {MakeTypeTag("note"), 6, 6},   {MakeTypeTag("octv"), 5, 7},
    {MakeTypeTag("ornm"), 2, 2},   {MakeTypeTag("part"), 10, 14}, {MakeTypeTag("pghd"), 0, 0},
    {MakeTypeTag("pren"), 1, 1},   {MakeTypeTag("pdlp"), 1, 1},   {MakeTypeTag("rept"), 3, 3},
    {MakeTypeTag("rest"), 6, 6},   {MakeTypeTag("slur"), 0, 0},   {MakeTypeTag("stbl"), -1, -1},
    {MakeTypeTag("stem"), 0, 0},   {MakeTypeTag("sthd"), 0, 0},   {MakeTypeTag("stfg"), 5, 5},
    {MakeTypeTag("syhd"), 0, 0},   {MakeTypeTag("text"), 2, 4},   {MakeTypeTag("tie "), 0, 0},
    {MakeTypeTag("time"), 2, 2},   {MakeTypeTag("tmlo"), 2, 2},   {MakeTypeTag("tmpo"), 8, 10},
    {MakeTypeTag("tmsl"), 5, 5},   {MakeTypeTag("tupl"), 0, 0},
};

void chk_LengthTbl::Write(OutFile& file) const {
    WriteHeader(file);
    const bool longForm = IsLongForm();
    for (const LengthEntry& e : kChunkLengths) {
        WriteWord(file, e.id);
        // The cast makes a length of -1 go out as 0xFFFFFFFF.
        WriteWord(file, std::uint32_t(longForm ? e.longLength : e.shortLength));
    }
}

}  // namespace niff
