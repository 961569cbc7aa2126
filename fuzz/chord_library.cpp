// The guitar-chord library file: header, versions, records; every record read names a chord,
// compares with the others and keeps its bytes through a chord symbol's record.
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
    lyfuzz::Check(std::size_t(library.GetCount()) * CGuitarChunkData::kSize <= size,
                  "more records than the file holds");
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
