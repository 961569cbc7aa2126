// Drum styles: the style file and the drum track's section of a score file (of the versions
// with one style name and with the list). What is read keeps the drum track's rules, plays
// without running off its strokes and writes and reads back the same.
#include <vector>

#include "fuzz/fuzz_target.h"
#include "records/recordstream.h"
#include "score/drum_data.h"
#include "score/drum_track_list.h"

namespace {

// Requires the entries to tile the measures from 0 to the open end: the first starts at 0, the
// last is open-ended, and each begins one past its predecessor's last. The count is checked first
// because the reads of entry 0 and entry count - 1 need an entry to exist.
void CheckRules(const CDrumTrackList& list) {
    lyfuzz::Check(list.GetCount() > 0, "a drum track without entries");
    lyfuzz::Check(list.GetEntry(0).GetFirst() == 0, "a drum track that does not start at 0");
    lyfuzz::Check(list.GetEntry(list.GetCount() - 1).IsOpenEnded(), "a drum track that ends");
    for (int i = 0; i < list.GetCount(); ++i) {
        const CDrumData& e = list.GetEntry(i);
        lyfuzz::Check(e.GetFirst() <= e.GetLast(), "an empty range");
        if (i == 0) continue;
        const CDrumData& before = list.GetEntry(i - 1);
        // The sum is taken in 64 bits, so adding 1 to a last measure at the top of the 32-bit
        // range cannot overflow.
        lyfuzz::Check(std::int64_t(before.GetLast()) + 1 == e.GetFirst(), "a gap or an overlap");
        lyfuzz::Check(before.GetName() != e.GetName(), "two neighbours of one style");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDrumData style("Fuzzed");
    if (style.LoadBytes(data, size, true)) {
        // Bounds the strokes by the bytes supplied, so a count field in the file cannot produce
        // strokes the input never held.
        lyfuzz::Check(style.GetEvents().size() * DrumEvent::kFileSize + CDrumData::kHeaderSize <= size,
                      "more strokes than the file holds");
        const std::vector<std::uint8_t> bytes = style.ToBytes();
        CDrumData back("Fuzzed");
        lyfuzz::Check(back.LoadBytes(bytes.data(), bytes.size(), true), "a written style does not read");
        lyfuzz::Check(back.GetEvents() == style.GetEvents() && back.GetMeasures() == style.GetMeasures() &&
                          back.GetBeats() == style.GetBeats() && back.GetCategory() == style.GetCategory(),
                      "a style reads back differently");
        // Besides ordinary measures, a negative one and the open-end value are sought, so Seek has
        // to cope with positions outside the style.
        for (std::int32_t measure : {0, 1, 7, -1, CDrumData::kOpenEnd}) {
            style.Seek(measure);
            std::size_t strokes = 0;
            while (const DrumEvent* e = style.Next()) {
                // Also ends the loop: if Next never returned null, this count would fail the run
                // instead of letting it hang.
                lyfuzz::Check(++strokes <= style.GetEvents().size(),
                              "a measure plays more strokes than there are");
                lyfuzz::Check(e->ScaledLength(1920, style.GetBeats()) >= 1, "a stroke without length");
            }
        }
    } else {
        lyfuzz::Check(!style.HasEvents(), "a refused style keeps strokes");
    }

    // The same bytes are read under both versions, so one input exercises both layouts.
    for (std::uint16_t version : {294, 530}) {
        CDrumTrackList list;
        RecordReader reader(std::vector<std::uint8_t>(data, data + size), nullptr);
        reader.SetHeader(kFileMagic, version);
        list.Read(reader);
        // Stands before the error test on purpose: even a section that fails to read must leave a
        // list that keeps the rules.
        CheckRules(list);
        if (reader.HasError()) continue;
        RecordWriter writer;
        list.Write(writer);
        CDrumTrackList back;
        RecordReader again(writer, nullptr);
        // The written form is read as 530 even when the list came from 294.
        again.SetHeader(kFileMagic, 530);
        back.Read(again);
        lyfuzz::Check(!again.HasError() && back == list, "a drum track reads back differently");
    }
    return 0;
}
