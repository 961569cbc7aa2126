#pragma once
// The two small trained classifiers of the recogniser: one decides whether a grace note stands
// in front of a stem, the other whether a candidate above a stave is a coda or a segno sign.
// Each is built on the caller's stack for one candidate, classifies one cut-out bilevel picture
// (set bits are ink) by the 183 glyph features of the text reader and a linear score per class,
// and answers with one character.
#include <cstdint>

#include "recognition/driver/image.h"
#include "recognition/symbols/glyph_classifier_tables.h"
#include "recognition/text/feature_vector.h"
#include "recognition/text/glyph_features.h"
#include "recognition/text/normalized_picture_interface.h"

class CGlyphClassifier {
public:
    static constexpr int kFeatures = kGlyphClassifierFeatures;
    static constexpr int kClasses = kGlyphClassifierClasses;

    CGlyphClassifier(const CGlyphClassifier&) = delete;
    CGlyphClassifier& operator=(const CGlyphClassifier&) = delete;

    // The label of the winning class for IMAGE (the whole image is the glyph), or the no-winner
    // label when no class scores above 0.
    char Classify(const CImage& image);

    // Normalises FEATURES (183 raw values) and scores the three classes: the index of the best
    // class with a score above 0, else -1. *BEST gets its score (0.0 without a winner) and
    // *RUNNERUP the class that last took second place above 0 (-1 when none did); a class
    // scoring the same as the best never displaces it.
    int Discriminate(const CVector& features, double* best, int* runnerUp);

    // What the last picture gave: its raw and scaled features, the winner's score, the runner-up.
    const CVector& Features() const { return features_; }
    const CVector& Normalised() const { return normalised_; }
    double BestScore() const { return bestScore_; }
    int RunnerUp() const { return runnerUp_; }
    char Label(int c) const { return labels_[c]; }
    char NoWinnerLabel() const { return noWinner_; }

    // Only the raw features of IMAGE, as Classify sees them.
    const CVector& ExtractFeatures(const CImage& image);

protected:
    CGlyphClassifier(const GlyphClassifierTable& table, const char (&labels)[4], char noWinner);
    ~CGlyphClassifier() = default;

private:
    CNormalizedPictureInterface picture_;
    CGlyphFeatures extractor_;
    double scale_[kFeatures];
    double offset_[kFeatures];
    double bias_[kClasses];
    double weights_[kFeatures * kClasses];  // [k * 3 + j]: feature k, class j
    char labels_[kClasses];
    char noWinner_;
    CVector features_;
    CVector normalised_;
    double bestScore_ = 0.0;
    std::int32_t runnerUp_ = -1;
};

// "0" no grace note before the stem, "1" a grace note with a slash through its stem, "2" one
// without; " " when no class wins (the caller takes that as a grace note too).
class CGraceNoteClassifier : public CGlyphClassifier {
public:
    explicit CGraceNoteClassifier(const GlyphClassifierTable& table = DefaultGlyphClassifierTables().grace)
        : CGlyphClassifier(table, "012", ' ') {}
};

// "C" a coda, "S" a segno, "0" anything else (also when no class wins).
class CJumpSignClassifier : public CGlyphClassifier {
public:
    explicit CJumpSignClassifier(const GlyphClassifierTable& table = DefaultGlyphClassifierTables().jump)
        : CGlyphClassifier(table, "CS0", '0') {}
};
