// The native score file: header, record loop, checks and linking of a whole score; a score that
// loads saves and loads again with the same parts, and its saved bytes settle.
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

// The saved bytes; empty when a record outgrew its length field, which the program refuses to
// write (it keeps the old file).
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
    // Loads run here as on the loading thread of a document: the calling thread is not the
    // user-interface thread, so a load does not wait for a message pump.
    std::thread([] { ly::SetUiThread(); }).join();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Document doc;
    RecordReader reader(std::vector<std::uint8_t>(data, data + size), &doc);
    CScore score;
    if (!score.Load(&doc, reader)) {
        lyfuzz::Check(score.GetPartCount() == 0, "a refused file left parts behind");
        return 0;
    }
    // Loading numbers the objects afresh in record order and saving writes them in score
    // order, so the second save has the order of every later one: from there on a load and a
    // save change nothing.
    std::vector<std::uint8_t> saved = Saved(score);
    if (saved.empty()) return 0;
    std::vector<std::uint8_t> previous;
    for (int round = 0; round < 2; ++round) {
        Document again;
        RecordReader back(saved, &again);
        CScore reloaded;
        lyfuzz::Check(reloaded.Load(&again, back), "a saved score does not load");
        lyfuzz::Check(reloaded.GetPartCount() == score.GetPartCount(), "a saved score loads other parts");
        previous = std::move(saved);
        saved = Saved(reloaded);
    }
    lyfuzz::Check(saved == previous, "a saved score saves differently after loading");
    return 0;
}
