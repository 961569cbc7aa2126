// Score files of the old layout: the first two bytes of the input pick a version from 264 to
// 511, the rest follows an "ENF " header of that version. A score that loads saves as a current
// file that loads again, and its saved bytes settle.
#include <thread>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "records/recordstream.h"
#include "score/score.h"
#include "symbols/register.h"
#include "tests/support/score_document.h"

namespace {

using Document = lytest::ScoreDocument;

// The saved bytes; empty when a record outgrew its length field.
std::vector<std::uint8_t> Saved(CScore& score) {
    RecordWriter writer;
    score.Save(writer);
    if (writer.HasOverflow()) return {};
    return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ly::SetInteractiveUi(false);
    ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    ly::RegisterSymbolClasses();
    // Loads run as on the loading thread of a document.
    std::thread([] { ly::SetUiThread(); }).join();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned version = 264 + (unsigned(data[0]) << 8 | data[1]) % (512 - 264);
    std::vector<std::uint8_t> file = {'E', 'N', 'F', ' ', std::uint8_t(version >> 8), std::uint8_t(version)};
    file.insert(file.end(), data + 2, data + size);
    Document doc;
    RecordReader reader(std::move(file), &doc);
    CScore score;
    if (!score.Load(&doc, reader)) {
        lyfuzz::Check(score.GetPartCount() == 0, "a refused file left parts behind");
        return 0;
    }
    // The first save is in the old file's order; from the second on a load and a save change
    // nothing.
    std::vector<std::uint8_t> saved = Saved(score);
    if (saved.empty()) return 0;
    std::vector<std::uint8_t> previous;
    for (int round = 0; round < 2; ++round) {
        Document again;
        RecordReader back(saved, &again);
        CScore reloaded;
        lyfuzz::Check(reloaded.Load(&again, back), "a saved old score does not load");
        lyfuzz::Check(reloaded.GetPartCount() == score.GetPartCount(), "a saved old score loads other parts");
        previous = std::move(saved);
        saved = Saved(reloaded);
    }
    lyfuzz::Check(saved == previous, "a saved old score saves differently after loading");
    return 0;
}
