#pragma once
// A LilyPond fixture page recognised by the page recogniser into a real page score, with the
// recognition settings a test chooses (the ossia and fret-diagram options among them).
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "images/image_files.h"
#include "operations/properties.h"
#include "platform/services.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_job.h"
#include "recognition/driver/page_recognizer.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/system_manager.h"
#include "tests/images/image_test_util.h"

namespace lytest {

struct FixtureDocument {
    ly::CountingScoreDocument document;
};

// A builder making real score objects.
class FixtureBuilder : private FixtureDocument, public CScoreBuilder {
public:
    FixtureBuilder() : CScoreBuilder(NewScore(document)) {}

private:
    static std::unique_ptr<CScore> NewScore(ly::CountingScoreDocument& document) {
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        return score;
    }
};

// Page 1 of the fixture NAME recognised with the settings given as (id, value) pairs.
class FixtureScore {
public:
    FixtureScore(const std::string& name, const std::vector<std::pair<std::int32_t, int>>& values) {
        settings_.NewPreferenceSet();
        settings_.NewSettingSet();
        for (const auto& [id, value] : values) settings_.AddIntItem(id, false, value);
        ly::ScopedService<ly::ProgramSettingsService> scope{&settings_};
        int code = 0;
        const std::filesystem::path path = std::filesystem::path(LYRANO_SOURCE_DIR) / "tests" /
                                           "recognition" / "data" / "lily" / (name + ".tif");
        pages_.reset(ly::OpenImageFileBilevel(path.string(), false, &code));
        if (!pages_) return;
        builder_.NewPart();
        RecogPageJob job;
        job.image = ly::GetImageAt(pages_.get(), 0);
        job.builder = &builder_;
        result_ = recognizer_.RecognizePage(job, nullptr);
    }

    int result() const { return result_; }
    CScoreBuilder& builder() { return builder_; }
    CSystemManager* grid() const { return builder_.GetPart() ? builder_.GetPart()->GetGrid() : nullptr; }

private:
    IPropertiesOwner settings_;
    imgtest::ListPtr pages_;
    FixtureBuilder builder_;
    CPageRecognizer recognizer_;
    int result_ = -1;
};

}  // namespace lytest
