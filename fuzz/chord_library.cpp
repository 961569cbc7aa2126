// The guitar-chord library file: header, versions, records; every record read names a chord,
// compares with the others and keeps its bytes through a chord symbol's record. The same bytes
// as the packed built-in form, and the library sorted and written again.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/interaction.h"
#include "records/recordstream.h"
#include "symbols/guitar_chord.h"
#include "symbols/guitar_chord_library.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ly::SetInteractiveUi(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CGuchLibrary library;
    const int count = library.LoadBytes(data, size);
    lyfuzz::Check(count >= -1, "a load answers below -1");
    lyfuzz::Check(count < 0 || count == library.GetCount(), "a load answers another count than it keeps");
    // A refused file gives the built-in library instead.
    lyfuzz::Check(count < 0 || std::size_t(library.GetCount()) * CGuitarChunkData::kSize <= size,
                  "more records than the file holds");
    CGuchLibrary packed;
    const int unpacked = packed.LoadPacked(data, size);
    lyfuzz::Check(unpacked == packed.GetCount() && std::size_t(unpacked) * 7 <= size,
                  "the packed form gives more records than its bytes hold");
    for (int i = 0; i < packed.GetCount() && i < 64; ++i) {
        const CGuitarChunkData& r = packed.GetRecord(i);
        lyfuzz::Check(r.quality[3] == 0 && r.extension[5] == 0 && r.alteration[9] == 0,
                      "a packed text runs past its field");
        int rank = i;
        lyfuzz::Check(packed.CountSameLabel(rank) >= 1 && rank >= 0,
                      "a record is not counted with its label");
    }
    if (packed.GetCount() > 0 && packed.GetCount() < 256) {
        packed.SetPrimary(packed.GetCount() / 2);
        packed.Sort();
        for (int i = 1; i < packed.GetCount(); ++i)
            lyfuzz::Check(CompareChordsForSort(packed.GetRecord(i - 1), packed.GetRecord(i)) <= 0,
                          "the sort leaves records out of order");
    }
    for (int i = 0; i < library.GetCount() && i < 64; ++i) {
        CGuitarChordChunk chord;
        lyfuzz::Check(library.GetChord(i, chord) == i, "a record cannot be taken");
        chord.GetChordName();
        const int found = library.FindChord(&chord, 0);
        lyfuzz::Check(found >= 0 && found <= i, "a record does not find its own label");
        lyfuzz::Check(library.FindSimilarChord(&chord) <= i, "a record finds a similar one after it");
        chord.SameShape(library.GetRecord(0));
        chord.MatchLibrary(library, i & 1, i & 2);
        // The symbol's record keeps its bytes from the first save on.
        RecordWriter first;
        chord.SaveBody(first, false);
        CGuitarChordChunk back;
        RecordReader reader(first, nullptr);
        back.LoadBody(reader);
        lyfuzz::Check(!reader.HasError() && reader.Remaining() == 0,
                      "a chord's record does not read back whole");
        RecordWriter second;
        back.SaveBody(second, false);
        lyfuzz::Check(
            first.GetLength() == second.GetLength() &&
                std::equal(first.GetBuffer(), first.GetBuffer() + first.GetLength(), second.GetBuffer()),
            "a chord's record changes when read back");
    }
    return 0;
}
