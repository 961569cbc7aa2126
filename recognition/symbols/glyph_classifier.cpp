/*
 * Turns a glyph picture into one label character by a linear score per class. Classify has
 * ExtractFeatures fill features_, hands them to Discriminate and maps the winning index to a
 * label. Features and scores are kept in members that the next picture overwrites, so a returned
 * reference shows only the latest one.
 */
#include "recognition/symbols/glyph_classifier.h"

#include <algorithm>

CGlyphClassifier::CGlyphClassifier(const GlyphClassifierTable& table, const char (&labels)[4], char noWinner)
    : noWinner_(noWinner), features_(kFeatures), normalised_(kFeatures) {
    extractor_.SetPicture(&picture_);
    std::copy(table.scale.begin(), table.scale.end(), scale_);
    std::copy(table.offset.begin(), table.offset.end(), offset_);
    std::copy(table.bias.begin(), table.bias.end(), bias_);
    std::copy(table.weights.begin(), table.weights.end(), weights_);
    // Takes three of the four characters; the fourth is the terminating zero of a literal such as
    // "012".
    std::copy(labels, labels + kClasses, labels_);
}

const CVector& CGlyphClassifier::ExtractFeatures(const CImage& image) {
    picture_.SetImage(&image);
    picture_.SetNormalized(true);
    extractor_.SetPicture(&picture_);
    extractor_.Bind();
    int width = 0, height = 0;  // not used
    extractor_.Extract(kFeatures, &features_, &width, &height);
    return features_;
}

char CGlyphClassifier::Classify(const CImage& image) {
    ExtractFeatures(image);
    double best = 0.0;
    int runnerUp = -1;
    const int c = Discriminate(features_, &best, &runnerUp);
    return c >= 0 ? labels_[c] : noWinner_;
}

int CGlyphClassifier::Discriminate(const CVector& features, double* best, int* runnerUp) {
    *runnerUp = -1;
    *best = 0.0;
    double top = 0.0, second = 0.0;
    int index = -1;
    for (int k = 0; k < kFeatures; ++k) normalised_.Set(k, features.Get(k) * scale_[k] + offset_[k]);
    for (int j = 0; j < kClasses; ++j) {
        // The bias acts as a threshold: the weighted sum must exceed it for the score to pass 0.
        double score = -bias_[j];
        for (int k = 0; k < kFeatures; ++k) score += normalised_.Get(k) * weights_[k * kClasses + j];
        // A new leader pushes the old one into second place: scores 2, 1, 3 end with class 2 best
        // and class 0, not 1, as runner-up.
        if (score > top) {
            *runnerUp = index;
            second = top;
            top = score;
            index = j;
        } else if (score > second) {
            second = score;
            *runnerUp = j;
        }
    }
    *best = top;
    bestScore_ = top;
    runnerUp_ = *runnerUp;
    return index;
}
