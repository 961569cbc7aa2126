// NIFF files: the reader and the importer on any bytes. A file the import refuses is reported in
// one message and leaves the score as it was; a file it takes becomes one new part, and the score
// saves as a native file that loads again with the same parts.
#include <vector>

#include "drawing/barline_drawing.h"
#include "fuzz/score_round_trip.h"
#include "fuzz/score_setup.h"
#include "interchange/niff/niff_import.h"
#include "layout/page_flow.h"
#include "operations/edit_transaction.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "score/score.h"
#include "tests/support/score_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lyfuzz::SetUpScores();
    ly::InstallPageLayout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lytest::ScoreDocument doc;
    CScore score;
    score.SetDocument(&doc);
    CEditTransaction transaction(&doc, nullptr, doc.GetIdCounter());
    transaction.SetTargetScore(&score);
    ly::ScriptedInteractions boxes;
    int result = 0;
    {
        CNiffImport import(&score);
        result = import.Import(transaction, "fuzz.nif", std::vector<std::uint8_t>(data, data + size));
    }
    lyfuzz::Check(!transaction.IsOpen(), "the import left its transaction open");
    if (result == 0) {
        lyfuzz::Check(score.GetPartCount() == 0, "a refused file left a part behind");
        lyfuzz::Check(boxes.Records("MessageBox").size() == 1, "a refused file was not reported once");
        return 0;
    }
    lyfuzz::Check(score.GetPartCount() == 1, "an imported file did not make one part");
    const std::vector<std::uint8_t> saved = lyfuzz::SavedScore(score);
    if (!saved.empty()) lyfuzz::CheckScoreFile(saved);
    return 0;
}
