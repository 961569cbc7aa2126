/*
 * Takes a second look at a glyph that has already been given a letter, using weighted sums over
 * its raw features. VerifyLetter branches on the guess: "e" goes to a two-class table, the other
 * guesses it handles go to the Discriminant records through Holds and CheckLetterDiscriminant. For
 * the table classifiers, index arrays built at start-up pick the wanted features and close them up
 * into a dense input array. Features are read unchecked, so the vector must be filled with the
 * whole feature set before a call.
 */
#include "recognition/text/glyph_classifiers.h"

#include <array>
#include <vector>

namespace {

std::array<int, kGlyphECInputs> MakeECInputs() {
    std::array<int, kGlyphECInputs> inputs{};
    // The kept features close up, so an input's index falls behind its feature number: inputs[3]
    // is feature 3, but inputs[4] is feature 5 and inputs[12] is feature 14. The list must hold
    // exactly kTextFeatures - kGlyphECInputs different numbers, or n runs past the array or leaves
    // zeros at its end.
    const int skipped[] = {4, 13, 15, 20, 54, 109, 125, 127, 154};
    int n = 0;
    for (int k = 0; k < kTextFeatures; ++k) {
        bool skip = false;
        for (int s : skipped) skip = skip || s == k;
        if (!skip) inputs[n++] = k;
    }
    return inputs;
}

std::array<int, kItalicInputs> MakeItalicInputs() {
    std::array<int, kItalicInputs> inputs{};
    int n = 0;
    // Inputs 0 to 145 keep their feature number; after that the index is one lower, so feature 147
    // lands in inputs[146].
    for (int k = 0; k < kTextFeatures; ++k)
        if (k != 146) inputs[n++] = k;
    return inputs;
}

const std::array<int, kGlyphECInputs> kECInputs = MakeECInputs();
const std::array<int, kItalicInputs> kItalicFeatureInputs = MakeItalicInputs();

// A linear test on a few features. weights[i] belongs to features[i], so both lists need the same
// length and order: Holds takes the count from features alone and would read past the end of a
// shorter weights list.
struct Discriminant {
    double bias;
    std::vector<int> features;
    std::vector<double> weights;
};

// Both ends are included: Span(5, 19) gives 15 numbers, one for each weight of Dc.
std::vector<int> Span(int first, int last) {
    std::vector<int> v;
    for (int k = first; k <= last; ++k) v.push_back(k);
    return v;
}

// Row ink bands 5 to 11 (feature 167 + band), that is rows 20 to 47 at four rows a band. These
// lists must stay above the discriminants, which copy them during initialisation.
const std::vector<int> kNU = {172, 173, 174, 175, 176, 177, 178};
const std::vector<int> kD = {120, 121, 122, 167, 168, 169};
const std::vector<int> kY = {1, 2, 3, 4};
// All from the right quarter of the glyph: run lengths of x zone 3, then the direction shares of
// column band 3.
const std::vector<int> kHB = {58, 61, 62, 63, 64, 65, 66, 67, 68, 98, 99, 100};
const std::vector<int> kW = {0, 1, 2, 3, 4};
const std::vector<int> kM = {117, 118, 151, 153, 154, 155, 156, 157, 158, 160, 161, 162, 163, 164, 166};

const Discriminant Dn{
    0.040006, kNU, {0.000936, 0.001238, -0.003371, -0.002606, 0.002276, 0.000593, 0.000591}};
const Discriminant Du{0.037037, kNU, {0.001455, 0.001188, -0.00339, -0.002582, 0.002031, 0.00102, -0.000026}};
const Discriminant Do{
    0.033267,
    {65, 66, 67, 68, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116},
    {0.0028,    -0.000536, -0.003954, 0.018325, 0.00019,   0.00051,  0.000091,
     0.000242,  -0.000836, 0.000286,  0.00056,  -0.001577, 0.001564, -0.000318,
     -0.000694, 0.000591,  0.000536,  0.000645, -0.000972, -0.003908}};
const Discriminant Dl{-0.035555,
                      {0, 43, 44, 47, 48, 50, 51, 52, 54, 55, 57, 58, 63, 65, 68},
                      {0.001893, 0.001684, 0.001021, 0.001096, -0.004544, 0.001207, -0.001687, 0.005222,
                       -0.009845, 0.022882, 0.001483, 0.002851, -0.002197, -0.002355, 0.003853}};
// With feature 12 at 0, a feature 126 of 1 gives -0.002356 + 0.001529 = -0.000827 and the test
// holds; a feature 126 of 2 gives 0.000702 and it fails.
const Discriminant Da{-0.002356, {12, 126}, {0.005141, 0.001529}};
const Discriminant Dd1{0.308079, kD, {-0.00417, -0.000201, -0.000559, -0.004033, -0.002486, -0.000345}};
const Discriminant Dd2{0.164486, kD, {0.009843, -0.003498, -0.003694, -0.005348, -0.001566, -0.000261}};
const Discriminant Dd3a{-0.601556, kD, {0.007559, 0.00752, 0.007865, 0.000171, -0.001377, 0.003406}};
const Discriminant Dd3b{0.454461, kD, {0.000835, -0.012321, -0.001276, 0.00013, 0.001317, -0.003076}};
const Discriminant Dy1{-0.004617, kY, {-0.002572, -0.001975, 0.004292, 0.003004}};
const Discriminant Dy2{0.135718, kY, {-0.021516, 0.004538, 0.025863, 0.001087}};
const Discriminant Dh{-0.001605,
                      kHB,
                      {-0.003912, -0.011238, -0.006208, -0.006389, 0.016167, 0.024644, -0.005607, 0.009002,
                       -0.031707, 0.003954, -0.000836, 0.003041}};
const Discriminant Db1{-0.102636,
                       kHB,
                       {0.000448, 0.003168, -0.01212, 0.010153, -0.005532, -0.001909, -0.000829, 0.027327,
                        -0.017617, -0.001033, -0.000978, 0.003011}};
const Discriminant Db2{-0.092866,
                       kHB,
                       {-0.00448, 0.01138, 0.002789, 0.023195, -0.077046, 0.011682, -0.040005, 0.043397,
                        -0.006497, 0.005047, 0.032722, 0.01247}};
// Features 5 to 20 are the four directions in each of the four zones down the left quarter of the
// glyph.
const Discriminant Dr{0.038296,
                      Span(5, 20),
                      {-0.00416, -0.002536, 0.011324, -0.00732, -0.00222, -0.000192, -0.004364, 0.009832,
                       0.006861, -0.001462, -0.004056, -0.001143, -0.000785, 0.003057, -0.001677, -0.001604}};
const Discriminant Dw1{0.08208, kW, {-0.018218, 0.003679, 0.000312, -0.005181, 0.003682}};
const Discriminant Dw2{-1.005, kW, {0.005664, -0.001803, 0.029786, -0.008445, 0.008373}};
const Discriminant Dc{-0.040995,
                      Span(5, 19),
                      {-0.009314, 0.00593, -0.007575, 0.012086, 0.002777, -0.003415, 0.001798, -0.001001,
                       0.004281, -0.000091, 0.001185, 0.001082, -0.000926, -0.003443, 0.002286}};
const Discriminant Dm1{-0.22363,
                       kM,
                       {0.000783, -0.000363, 0.001932, 0.00061, -0.000314, -0.002349, 0.001609, -0.001826,
                        -0.001564, 0.000605, 0.002292, 0.000904, 0.000782, 0.001197, -0.000509}};
const Discriminant Dm2{-0.39388,
                       kM,
                       {0.001056, 0.00009, -0.000741, -0.000919, 0.002052, -0.001316, -0.003169, 0.002463,
                        0.001218, -0.00383, 0.007842, -0.002314, -0.000909, 0.000555, 0.001896}};
const Discriminant Dm3a{-0.06526,
                        kM,
                        {-0.000115, -0.000162, -0.001745, -0.001622, 0.004037, -0.002077, 0.000745, 0.004112,
                         0.001498, -0.00315, -0.002284, 0.00133, -0.003551, -0.00027, 0.000979}};
const Discriminant Dm3b{-3.4677,
                        kM,
                        {0.01378, 0.012646, 0.000285, -0.005023, -0.008383, 0.003807, 0.002411, 0.003864,
                         -0.00608, -0.001289, 0.005836, 0.00044, 0.006253, 0.002951, 0.004382}};

bool Holds(const CVector& f, const Discriminant& d) {
    return CheckLetterDiscriminant(f, d.features.data(), d.bias, d.weights.data(),
                                   static_cast<int>(d.features.size()));
}

}  // namespace

const int* GlyphECInputFeatures() { return kECInputs.data(); }
const int* ItalicInputFeatures() { return kItalicFeatureInputs.data(); }

void ClassifyGlyphLinear(const double* inputs, double* result, int mode, const LinearTwoClassTable& table) {
    ClassifyLinearTwoClass(table, inputs, result, mode);
}

void ClassifyGlyphFromFeatures(const CVector& features, double* result, int mode,
                               const LinearTwoClassTable& table) {
    double inputs[kGlyphECInputs];
    for (int i = 0; i < kGlyphECInputs; ++i) inputs[i] = features.Get(kECInputs[i]);
    ClassifyGlyphLinear(inputs, result, mode, table);
}

void ClassifyItalicLinear(const double* inputs, double* result, int mode, const LinearTwoClassTable& table) {
    ClassifyLinearTwoClass(table, inputs, result, mode);
}

int FeedCharClassifier(const CVector& features, const LinearTwoClassTable& table) {
    double inputs[kItalicInputs];
    for (int i = 0; i < kItalicInputs; ++i) inputs[i] = features.Get(kItalicFeatureInputs[i]);
    double result = 1;
    ClassifyItalicLinear(inputs, &result, 0, table);
    // Class 1 becomes 0 and class 2 becomes 1.
    return static_cast<int>(result) - 1;
}

bool CheckLetterDiscriminant(const CVector& features, const int* featureNumbers, double bias,
                             const double* weights, int count) {
    double sum = bias;
    for (int i = 0; i < count; ++i) sum += weights[i] * features.Get(featureNumbers[i]);
    // A sum of exactly 0 still holds; with a count of 0 the bias alone decides.
    return sum <= 0;
}

// A guess is tested once and its replacement is not tested in turn: an "h" changed to "b" never
// reaches the "b" branch. A guess without a branch comes back as it was.
std::string VerifyLetter(const CVector& f, const std::string& guess, const LinearTwoClassTable& glyphEC) {
    std::string g = guess;
    if (g == "n") {
        if (Holds(f, Dn)) g = "H";
    } else if (g == "u") {
        if (Holds(f, Du)) g = "H";
    } else if (g == "o") {
        // Feature 0 is ten times height over width, so 15 means at least one and a half times as
        // high as wide: a raw size of 20 by 30 gives 300 / 20 = 15 and turns "o" into "0".
        if (Holds(f, Do))
            g = "Q";
        else if (f.Get(0) >= 15)
            g = "0";
    } else if (g == "l") {
        if (Holds(f, Dl)) g = "I";
    } else if (g == "a") {
        if (Holds(f, Da)) g = "J";
    } else if (g == "d") {
        // Dd1 is enough by itself. When it fails, Dd2 changes nothing directly but chooses which
        // of Dd3a and Dd3b decides.
        if (Holds(f, Dd1) || Holds(f, Holds(f, Dd2) ? Dd3a : Dd3b)) g = "J";
    } else if (g == "y") {
        if (Holds(f, Dy1) && Holds(f, Dy2)) g = "J";
    } else if (g == "h") {
        if (Holds(f, Dh)) g = "b";
    } else if (g == "b") {
        // Both tests must fail before "b" gives way, whereas "y" and "w" change only when both of
        // theirs hold.
        if (!Holds(f, Db1) && !Holds(f, Db2)) g = "h";
    } else if (g == "r") {
        // Features 143 and 150 are the right edge distances of the first and last band: background
        // at the top right with ink reaching far right at the bottom is the outline of an "L".
        if (Holds(f, Dr))
            g = "T";
        else if (f.Get(143) >= 4 && f.Get(150) <= 3)
            g = "L";
    } else if (g == "w") {
        if (Holds(f, Dw1) && Holds(f, Dw2)) g = "N";
    } else if (g == "c") {
        if (Holds(f, Dc)) g = "L";
    } else if (g == "m") {
        // "m" stays only if Dm1 holds and then the test chosen by Dm2 holds too; otherwise the
        // guess is dropped rather than replaced.
        if (!Holds(f, Dm1) || !Holds(f, Holds(f, Dm2) ? Dm3a : Dm3b)) g = "";
    } else if (g == "e") {
        // Starts as class 2, the class of "e", so only a definite class 1 changes the guess.
        double cls = 2;
        ClassifyGlyphFromFeatures(f, &cls, 0, glyphEC);
        if (cls == 1) g = "c";
    }
    return g;
}
