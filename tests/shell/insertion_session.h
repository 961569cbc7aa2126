#pragma once
// New scores built as File > New builds them, for the musician's hands on a page view
// (tests/shell/score_hands.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "score/score.h"
#include "tests/shell/score_app.h"
#include "tests/shell/score_hands.h"

namespace insertion_session {

// A part description as the New Score dialog gives it: STAVES, LINES lines of BARSPERLINE bars,
// staff lines 609 units apart with 2286 units of room above and below each staff.
inline NewPartDescription Part(std::vector<NewPartDescription::Staff> staves, int lines, int barsPerLine) {
    NewPartDescription part;
    part.partName = "Piano";
    part.lines = lines;
    part.barsPerLine = barsPerLine;
    part.staves = std::move(staves);
    part.noteSpace = 48;
    part.staffDistance = 360;
    part.stereo = part.staves.size() == 2;
    return part;
}

// A new score built from PART the way File > New builds one, written to PATH: the path, or an
// empty string when it could not be made or written.
inline std::string WriteNewScore(const std::string& path, const NewPartDescription& part,
                                 const std::string& title) {
    struct NewDoc : lytest::MadeDoc {
        bool Build(const NewPartDescription& description, const std::string& name) {
            m_pScore = std::make_unique<CScore>();
            NewScoreSettings settings;
            settings.title = name;
            settings.part = &description;
            return m_pScore->CreateFromTemplate(this, settings);
        }
    };
    NewDoc doc;
    return doc.Build(part, title) && doc.WriteScoreFile(path) ? path : std::string();
}

}  // namespace insertion_session
