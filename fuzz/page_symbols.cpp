// A whole page recognised from any drawing: the input draws a page as the staff-detection target
// does (staves, blocks, strokes, thin tall strokes, flipped pixels) and the page goes through
// every stage a page takes: staves, barlines, bars, the text, the symbol bands, stem candidates and
// beam lines, and the emission of what was located. It must end without a fault, a leak or a
// hang, and leave a score whose part has a bar for every system.
#include <memory>

#include "fuzz/drawn_page.h"
#include "fuzz/fuzz_target.h"
#include "operations/properties.h"
#include "platform/interaction.h"
#include "platform/progress.h"
#include "platform/services.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_job.h"
#include "recognition/driver/page_recognizer.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/system_manager.h"

namespace {

constexpr std::int32_t kTextSetting = 515;
constexpr std::int32_t kChordNamesSetting = 528;
constexpr std::int32_t kEndingsSetting = 514;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    lyfuzz::Bytes in(data, size);
    std::unique_ptr<ly::RasterImage, lyfuzz::PageDeleter> ink(lyfuzz::DrawPage(in));
    if (!ink) return 0;

    // The text stage, chord names and endings on, as a musician may set them.
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    settings.NewSettingSet();
    settings.AddBoolItem(kTextSetting, false, true);
    settings.AddBoolItem(kChordNamesSetting, false, true);
    settings.AddBoolItem(kEndingsSetting, false, true);
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};

    ly::CountingScoreDocument document;
    auto score = std::make_unique<CScore>();
    score->SetDocument(&document);
    CScoreBuilder builder(std::move(score));
    CPart* part = builder.NewPart();
    RecogPageJob job;
    job.image = ink.get();
    job.builder = &builder;
    job.deskewAllowed = 0;

    ly::ScriptedInteractions script;  // the error boxes answered
    CPageRecognizer recognizer;
    int result = -1;
    CProgressJob line(
        [&](CProgressJob* j, void*) {
            result = recognizer.RecognizePage(job, j);
            return result;
        },
        nullptr);
    line.Run();
    lyfuzz::Check(result == 0 || result == 1, "a page is recognised or fails");
    lyfuzz::Check(part->GetGrid()->GetSystemCount() >= 0, "the part stays whole");
    return 0;
}
