// A native score file, loaded and laid out, exported as MusicXML: whatever the file holds, every
// score part gives a whole document, or a clean refusal of a text in a style the score lacks.
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/score_setup.h"
#include "interchange/musicxml/musicxml_exporter.h"
#include "layout/page_flow.h"
#include "records/recordstream.h"
#include "score/score.h"
#include "tests/support/score_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lyfuzz::SetUpScores();
    ly::InstallPageLayout();
    // Loads run here as on the loading thread of a document.
    lyfuzz::LeaveUiThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lytest::ScoreDocument doc;
    RecordReader reader(std::vector<std::uint8_t>(data, data + size), &doc);
    CScore score;
    if (!score.Load(&doc, reader)) return 0;
    score.Paginate(nullptr);
    for (int i = 0; i < score.GetPartCount(); ++i) {
        std::string text;
        try {
            text = CMusicXmlExporter(&score, "fuzz.xml").BuildDocument(i);
        } catch (const std::invalid_argument&) {
            continue;
        }
        const std::string end = "\r\n</score-partwise>";
        lyfuzz::Check(
            text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0,
            "a document does not end with its root element");
    }
    return 0;
}
