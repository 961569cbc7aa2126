// Trains the text reader's tables from characters drawn in the fonts music is printed in:
// the 53-class character classifier with its feature ranges, the ranges of the punctuation
// marks, the italic classifier and the e/c classifier. Writes them as the reader's table file
// and prints how well the reader reads drawings it was not trained on.
// usage: lyrano_text_tables <table file> [--widen F] [--epochs N] [--sample FOLDER]
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "glyph_samples.h"
#include "platform/app.h"
#include "platform/text_raster.h"
#include "recognition/text/glyph_classifiers.h"
#include "recognition/text/text_reader.h"

namespace {

using tt::Sample;

// Weight tables are flat with the feature first: the weight of feature k for class j sits at k *
// kC + j, so with 53 classes feature 2 of class 5 is entry 2 * 53 + 5 = 111. Labels from kC upward
// are marks and have no column there.
constexpr int kF = kTextFeatures, kC = kTextClasses;

// The character drawn and the class it should be read as: the reader's 53 classes, the capitals
// that are read as their small letters (and raised by word building), and the marks.
std::vector<std::pair<char, int>> Shown() {
    std::vector<std::pair<char, int>> shown;
    for (int j = 0; j < kC; ++j) shown.push_back({CTextReader::kAlphabet[j], j});
    // A capital in this list gets the label of its small letter, so a drawn C and a drawn c train
    // and measure the same class; only the shown character tells them apart afterwards.
    for (char c : std::string("COPSUVWXZ"))
        shown.push_back({c, CTextReader::CharToClass(static_cast<char>(std::tolower(c)))});
    for (int i = 0; i < kTextMarks; ++i) shown.push_back({CTextReader::kMarks[i], kC + i});
    return shown;
}

// Draws every shown character in each font and computes its features. With five training and two
// measuring sizes, a training font gives 5 * 3 + 2 = 17 drawings of a character and a held-out
// font gives 7.
std::vector<Sample> DrawSamples() {
    std::vector<Sample> samples;
    const auto shown = Shown();
    for (const tt::Font& font : tt::Fonts()) {
        std::vector<std::pair<double, double>> drawings;  // size, shift
        for (double size : tt::TrainSizes())
            if (font.heldOut)
                drawings.push_back({size, 0.25});
            else
                drawings.insert(drawings.end(), {{size, 0}, {size, 0.33}, {size, 0.67}});
        for (double size : tt::MeasureSizes()) drawings.push_back({size, 0.25});
        for (auto [size, shift] : drawings) {
            // The shift doubles as the sign of a measured drawing: 0.25 is never used for
            // training, and the comparison is exact because both sides come from the same literal.
            // The heldOut of a sample therefore also covers the measuring sizes of training fonts.
            // A new training shift must not be 0.25.
            const bool measured = font.heldOut || shift == 0.25;
            for (auto [c, label] : shown) {
                std::shared_ptr<CImage> image = tt::DrawGlyph(font.file, size, std::string(1, c), shift);
                // Characters the font does not draw, or that come out under three pixels high,
                // give no sample, so the number of samples per class can differ between fonts and
                // sizes.
                if (!image || image->GetHeight() < 3) continue;
                samples.push_back({label, c, font.italic, measured, tt::FeaturesOf(*image), image});
            }
        }
        std::fprintf(stderr, "drawn %s: %zu samples\n", font.file.c_str(), samples.size());
    }
    return samples;
}

// Scales and offsets mapping each feature's range over SAMPLES onto 0..1 (a x + b).
void FitScales(const std::vector<const Sample*>& samples, std::vector<double>* scale,
               std::vector<double>* offset) {
    scale->assign(kF, 0);
    offset->assign(kF, 0);
    for (int k = 0; k < kF; ++k) {
        double lo = 1e300, hi = -1e300;
        for (const Sample* s : samples) lo = std::min(lo, s->f[k]), hi = std::max(hi, s->f[k]);
        // A feature that ranges from 20 to 60 gets scale 0.025 and offset -0.5, so 30 becomes
        // 0.25. A feature with one constant value keeps scale and offset 0, which avoids a
        // division by zero and makes it add nothing to any score.
        if (hi > lo) {
            (*scale)[k] = 1 / (hi - lo);
            (*offset)[k] = -lo / (hi - lo);
        }
    }
}

// Fits the character classifier by softmax regression, one sample at a time, on the scaled
// features. The score of class j is the weighted sum of the features minus bias[j]. The weight and
// bias vectors must already have their full size, as they are only filled with zeros here.
void TrainClasses(const std::vector<const Sample*>& train, int epochs, TextReaderTables* t) {
    FitScales(train, &t->featureScale, &t->featureOffset);
    std::vector<double>& W = t->classWeight;
    std::vector<double>& bias = t->classBias;
    std::fill(W.begin(), W.end(), 0.0);
    std::fill(bias.begin(), bias.end(), 0.0);
    std::vector<const Sample*> order = train;
    // The fixed seed makes the shuffles, and so the tables, repeat from run to run with the same
    // library.
    std::mt19937 random(7);
    std::vector<double> n(kF), z(kC);
    for (int epoch = 0; epoch < epochs; ++epoch) {
        std::shuffle(order.begin(), order.end(), random);
        // The step shrinks as training goes on: 0.5 in the first epoch, 0.25 at epoch 10.
        const double rate = 0.5 / (1 + epoch * 0.1);
        double loss = 0;
        for (const Sample* s : order) {
            for (int k = 0; k < kF; ++k) n[k] = s->f[k] * t->featureScale[k] + t->featureOffset[k];
            for (int j = 0; j < kC; ++j) z[j] = -bias[j];
            for (int k = 0; k < kF; ++k)
                for (int j = 0; j < kC; ++j) z[j] += n[k] * W[k * kC + j];
            // The top score is taken off before the exponential, so no term exceeds 1 and nothing
            // overflows, while the probabilities stay the same. Scores 3 and 1 become 1 and 0.135,
            // giving 0.88 and 0.12.
            const double top = *std::max_element(z.begin(), z.end());
            double sum = 0;
            for (double& v : z) sum += (v = std::exp(v - top));
            for (int j = 0; j < kC; ++j) {
                // The gradient is the probability given to the class minus 1 for the right class
                // or 0 for the others, so the right class is pulled up and the rest are pushed
                // down.
                const double g = z[j] / sum - (j == s->label ? 1 : 0);
                if (g == 0) continue;
                // The small second term draws weights towards zero, so that they do not grow
                // without need.
                for (int k = 0; k < kF; ++k) W[k * kC + j] -= rate * (g * n[k] + 1e-5 * W[k * kC + j]);
                // The sign is opposite to that of the weights because the bias is subtracted in
                // the score.
                bias[j] += rate * g;
            }
            // z still holds the values from before this sample's update. The floor keeps the
            // logarithm finite when the right class has probability 0.
            loss -= std::log(std::max(1e-300, z[s->label] / sum));
        }
        std::fprintf(stderr, "epoch %d: loss %.4f\n", epoch, loss / order.size());
    }
    // the reader takes only positive scores: raise every score so that the best one of each
    // training drawing is positive
    double lowest = 1e300;
    for (const Sample* s : train) {
        for (int k = 0; k < kF; ++k) n[k] = s->f[k] * t->featureScale[k] + t->featureOffset[k];
        double best = -1e300;
        for (int j = 0; j < kC; ++j) {
            double v = -bias[j];
            for (int k = 0; k < kF; ++k) v += n[k] * W[k * kC + j];
            best = std::max(best, v);
        }
        lowest = std::min(lowest, best);
    }
    // If the weakest best score is -1.2, the raise is 1.7 and that score becomes 0.5. All classes
    // move by the same amount, so their ranking does not change. With a lowest score of 0.5 or
    // more nothing is moved.
    const double raise = lowest < 0.5 ? 0.5 - lowest : 0;
    for (double& b : bias) b -= raise;
}

// Smallest and largest feature values of each class (or mark) over SAMPLES, widened by WIDEN of
// their spread.
void FitRanges(const std::vector<const Sample*>& samples, int first, int count, double widen,
               std::vector<int>* range) {
    for (int c = 0; c < count; ++c) {
        // A row holds the kF lower limits first and the kF upper limits after them; row c belongs
        // to label first + c.
        int* row = &(*range)[c * kTextRangeRow];
        for (int k = 0; k < kF; ++k) {
            double lo = 1e300, hi = -1e300;
            for (const Sample* s : samples)
                if (s->label == first + c) lo = std::min(lo, s->f[k]), hi = std::max(hi, s->f[k]);
            // A class without samples gets the range 0 to 0 instead of the huge starting values,
            // which would not fit an int.
            if (hi < lo) lo = hi = 0;
            // With widen 0.25, values from 10 to 30 give a margin of 5 and the range 5 to 35. The
            // margin is rounded down, so a spread of 3 is not widened at all. The limits
            // themselves are rounded outwards, so no sample falls outside its own range.
            const double margin = std::floor(widen * (hi - lo));
            row[k] = static_cast<int>(std::floor(lo - margin));
            row[kF + k] = static_cast<int>(std::ceil(hi + margin));
        }
    }
}

// A two-class table over the features INPUTS: class 2 where POSITIVE says so. The constant and
// threshold stay the table's own; the weights are fitted by logistic regression around them.
void TrainTwoClass(const std::vector<const Sample*>& samples, const int* inputs, int count,
                   bool (*positive)(const Sample&), int epochs, LinearTwoClassTable* t) {
    t->scale.assign(count, 0);
    t->offset.assign(count, 0);
    t->mean.assign(count, 0);
    t->weight.assign(count, 0);
    for (int i = 0; i < count; ++i) {
        double lo = 1e300, hi = -1e300;
        for (const Sample* s : samples)
            lo = std::min(lo, s->f[inputs[i]]), hi = std::max(hi, s->f[inputs[i]]);
        if (hi > lo) {
            t->scale[i] = 1 / (hi - lo);
            // Here the offset is subtracted, unlike in FitScales, so it has the opposite sign: a
            // range of 20 to 60 gives 0.5, not -0.5.
            t->offset[i] = lo / (hi - lo);
        }
        double sum = 0;
        for (const Sample* s : samples) sum += t->scale[i] * s->f[inputs[i]] - t->offset[i];
        // The mean is that of the scaled inputs, not of the raw features.
        t->mean[i] = samples.empty() ? 0 : sum / samples.size();
    }
    // This takes the place of a trained bias and never changes. With a constant of 1 and a
    // threshold of 0.5, for example, it is -1.5, and the weighted inputs must reach 1.5 for class
    // 2.
    const double fixed = -t->constant - t->threshold;  // class 2 when Σ w x + fixed >= 0
    std::vector<const Sample*> order = samples;
    std::mt19937 random(11);
    std::vector<double> x(count);
    for (int epoch = 0; epoch < epochs; ++epoch) {
        std::shuffle(order.begin(), order.end(), random);
        const double rate = 0.3 / (1 + epoch * 0.1);
        for (const Sample* s : order) {
            double z = fixed;
            // The scaled inputs are stored in x while the score is summed, because the weight
            // update below needs them again.
            for (int i = 0; i < count; ++i)
                z += t->weight[i] * (x[i] = t->scale[i] * s->f[inputs[i]] - t->offset[i]);
            const double p = 1 / (1 + std::exp(-z));
            const double g = p - (positive(*s) ? 1 : 0);
            for (int i = 0; i < count; ++i) t->weight[i] -= rate * (g * x[i] + 1e-5 * t->weight[i]);
        }
    }
}

// The text the reader reads from a sample drawn alone.
std::string Read(const TextReaderTables& tables, const Sample& s) {
    // A new reader for each sample keeps characters read earlier out of the result. The whole
    // picture is passed as one component, with inclusive corners, and the text can come back empty
    // or longer than one character.
    CTextReader reader(tables);
    CTextChar scratch;
    reader.ReadComponent(s.image.get(), 0, 0, s.image->GetWidth() - 1, s.image->GetHeight() - 1, &scratch);
    std::string text;
    for (const CTextChar& c : reader.Chars()) text += c.text;
    return text;
}

// Reads either the trained or the measured samples and prints the share read correctly, by style
// and kind, then the commonest errors. A sample counts as right only when the reader returns
// exactly the one expected character.
void Measure(const TextReaderTables& tables, const std::vector<Sample>& samples, bool heldOut) {
    struct Count {
        int right = 0, all = 0;
    } counts[2][2];  // [italic][mark]
    int italicRight = 0, italicAll = 0;
    std::map<std::string, int> errors;
    for (const Sample& s : samples) {
        if (s.heldOut != heldOut) continue;
        const bool mark = s.label >= kC;
        // The expected character comes from the label, not from what was drawn, so a capital
        // trained as its small letter is right when read as the character of that class.
        const std::string want(1, CTextReader::ClassToChar(s.label));
        const std::string got = Read(tables, s);
        Count& c = counts[s.italic][mark];
        ++c.all;
        if (got == want)
            ++c.right;
        else
            ++errors[std::string(1, s.shown) + "->" + got];
        if (!mark) {
            double v = 0;
            CVector f(kF);
            for (int k = 0; k < kF; ++k) f.Set(k, s.f[k]);
            v = FeedCharClassifier(f, tables.italic);
            italicRight += (v == 1) == s.italic;
            ++italicAll;
        }
    }
    auto pct = [](const Count& c) { return c.all ? 100.0 * c.right / c.all : 0.0; };
    std::printf(
        "%s: letters and digits %.1f %% roman (%d), %.1f %% italic (%d); marks %.1f %% roman, %.1f %% "
        "italic; "
        "italic verdict %.1f %%\n",
        heldOut ? "not trained on" : "trained on", pct(counts[0][0]), counts[0][0].all, pct(counts[1][0]),
        counts[1][0].all, pct(counts[0][1]), pct(counts[1][1]),
        italicAll ? 100.0 * italicRight / italicAll : 0.0);
    std::vector<std::pair<int, std::string>> worst;
    for (auto& [what, n] : errors) worst.push_back({n, what});
    // Sorting the pairs in reverse puts the highest counts first; equal counts follow in
    // descending order of their text.
    std::sort(worst.rbegin(), worst.rend());
    std::printf("  most frequent misreadings:");
    for (size_t i = 0; i < worst.size() && i < 20; ++i)
        std::printf(" %s (%d)", worst[i].second.c_str(), worst[i].first);
    std::printf("\n");
}

// Lines of text drawn in the fonts not trained on, written as 1-bit PBM pictures into FOLDER
// with their texts in FOLDER/lines.tsv (file, roman or italic, text).
bool WriteSample(const std::string& folder) {
    const std::vector<std::string> texts = {
        "The Linden Tree by Wilhelm Muller 1827",
        "Softly sing the evening bells, ring again!",
        "Verse 2: Over the hills and far away",
        "Allegro moderato quasi Andante 108",
    };
    std::ofstream list(folder + "/lines.tsv");
    int n = 0;
    for (const tt::Font& font : tt::Fonts()) {
        if (!font.heldOut) continue;
        for (size_t t = 0; t < texts.size(); ++t) {
            // Lines alternate between two sizes: 42 for the first and third text, 58 for the
            // second and fourth.
            const double em = t % 2 ? 58 : 42;
            const ly::GreyPicture p = ly::RasterizeText(font.file, em, texts[t], 8);
            char name[32];
            // The number runs on across fonts, so with four texts the second held-out font starts
            // at line05.pbm and no picture is overwritten.
            std::snprintf(name, sizeof name, "line%02d.pbm", ++n);
            std::ofstream pbm(folder + "/" + name, std::ios::binary);
            pbm << "P4\n" << p.width << " " << p.height << "\n";
            // Binary PBM stores eight pixels a byte, leftmost in the highest bit, with 1 for
            // black, and starts each row on a new byte. A row 10 pixels wide takes two bytes, the
            // last six bits staying 0.
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; x += 8) {
                    unsigned char byte = 0;
                    for (int b = 0; b < 8 && x + b < p.width; ++b)
                        if (p.At(x + b, y) >= tt::kInkLevel) byte |= static_cast<unsigned char>(0x80 >> b);
                    pbm.put(static_cast<char>(byte));
                }
            if (!pbm) return false;
            list << name << "\t" << (font.italic ? "italic" : "roman") << "\t" << texts[t] << "\n";
        }
    }
    return static_cast<bool>(list);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: lyrano_text_tables <table file> [--widen F] [--epochs N] [--sample FOLDER]\n");
        return 2;
    }
    const std::string out = argv[1];
    double widen = 0.25;
    int epochs = 30;
    std::string sample;
    // Options are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored. A value that is not a number is read as 0.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sample") == 0) sample = argv[i + 1];
        if (std::strcmp(argv[i], "--widen") == 0) widen = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--epochs") == 0) epochs = std::atoi(argv[i + 1]);
    }
    ly::InitTestApplication(argc, argv);
    // With a sample folder, only the lines are written: no training takes place and the table
    // file, though still required as an argument, is left alone.
    if (!sample.empty()) {
        const bool written = WriteSample(sample);
        std::printf("sample lines %s %s\n", written ? "written to" : "could not be written to",
                    sample.c_str());
        ly::ShutdownApplication();
        return written ? 0 : 1;
    }
    const std::vector<Sample> samples = DrawSamples();
    // These lists point into samples, which must stay unchanged while they are in use. The e/c
    // list overlaps with the letters.
    std::vector<const Sample*> letters, marks, ec;
    for (const Sample& s : samples) {
        if (s.heldOut) continue;
        (s.label < kC ? letters : marks).push_back(&s);
        if (s.shown == 'e' || s.shown == 'c' || s.shown == 'C') ec.push_back(&s);
    }
    // the reader finds a mark through a letter it is first read as: each mark is trained as one
    // of the letters that try it
    const std::map<char, char> markLetter = {{'(', 'c'}, {')', 'J'}, {'?', '2'}, {'!', 'l'},
                                             {'/', 'l'}, {'=', 's'}, {':', 's'}, {'#', '4'},
                                             {'$', 'b'}, {'&', '4'}, {';', 'i'}};
    std::vector<Sample> asLetters;
    asLetters.reserve(marks.size());
    for (const Sample* m : marks) {
        asLetters.push_back(*m);
        // Only the copy is relabelled; the original keeps its mark label for the mark ranges and
        // for measuring. A mark without an entry in the map makes at() throw, so a new mark needs
        // one there too.
        asLetters.back().label = CTextReader::CharToClass(markLetter.at(m->shown));
    }
    std::vector<const Sample*> classTraining = letters;
    // Pointers are taken only once asLetters is complete, since growing the vector could move its
    // elements.
    for (const Sample& m : asLetters) classTraining.push_back(&m);
    // The fresh tables bring the sizes of the weight, bias and range vectors and the constant and
    // threshold of the two-class tables, all of which the training relies on.
    TextReaderTables tables;
    TrainClasses(classTraining, epochs, &tables);
    // The ranges use the true letters only, so that the marks taught as letters do not widen them.
    FitRanges(letters, 0, kC, widen, &tables.classRange);
    FitRanges(marks, kC, kTextMarks, widen, &tables.markRange);
    TrainTwoClass(
        letters, ItalicInputFeatures(), kItalicInputs, [](const Sample& s) { return s.italic; }, epochs,
        &tables.italic);
    // The capital C counts as a c here. This training runs four times as many epochs as the
    // others, 120 by default.
    TrainTwoClass(
        ec, GlyphECInputFeatures(), kGlyphECInputs, [](const Sample& s) { return s.shown == 'e'; },
        epochs * 4, &tables.glyphEC);
    const std::vector<std::uint8_t> bytes = WriteTextTables(tables);
    // The bytes are read back before anything is saved, so tables that fail to parse never reach
    // the file. The measurements below use this read-back copy, which is what the written bytes
    // really hold.
    TextReaderTables check;
    std::string error;
    if (!ReadTextTables(bytes, &check, &error)) {
        std::fprintf(stderr, "the tables fail their own check: %s\n", error.c_str());
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    file.close();
    std::printf("%zu samples; tables written to %s (%zu bytes)\n", samples.size(), out.c_str(), bytes.size());
    Measure(check, samples, false);
    Measure(check, samples, true);
    ly::ShutdownApplication();
    return 0;
}
