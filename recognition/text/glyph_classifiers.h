#pragma once
// The small decision stages applied to a glyph's 183 raw features after the character scoring:
// the e/c classifier, the italic classifier and the letter verifiers.
#include <string>

#include "recognition/text/feature_vector.h"
#include "recognition/text/text_tables.h"

// e (class 2) or c (class 1) from 174 inputs (the features without 4, 13, 15, 20, 54, 109, 125,
// 127 and 154). Modes as ClassifyLinearTwoClass.
void ClassifyGlyphLinear(const double* inputs, double* result, int mode,
                         const LinearTwoClassTable& table = DefaultTextTables().glyphEC);
void ClassifyGlyphFromFeatures(const CVector& features, double* result, int mode,
                               const LinearTwoClassTable& table = DefaultTextTables().glyphEC);

// Italic (class 2) or upright (class 1) from 182 inputs (the features without 146).
void ClassifyItalicLinear(const double* inputs, double* result, int mode,
                          const LinearTwoClassTable& table = DefaultTextTables().italic);
// 1 italic, 0 upright.
int FeedCharClassifier(const CVector& features,
                       const LinearTwoClassTable& table = DefaultTextTables().italic);

// True when BIAS + Σ WEIGHTS[i] × features[FEATURES[i]] ≤ 0.
bool CheckLetterDiscriminant(const CVector& features, const int* featureNumbers, double bias,
                             const double* weights, int count);

// A first guess often confused with another character, looked at again: the guess as it then
// stands ("" when a guess "m" is not confirmed).
std::string VerifyLetter(const CVector& features, const std::string& guess,
                         const LinearTwoClassTable& glyphEC = DefaultTextTables().glyphEC);

// The feature numbers that feed the e/c and the italic classifier, in input order.
const int* GlyphECInputFeatures();
const int* ItalicInputFeatures();
