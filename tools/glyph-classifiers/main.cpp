// Trains the tables of the grace-note and jump-sign classifiers from crops of engraved pages and
// writes them as the program's table file. It prints the accuracy per class on crops of pages it
// did not train on and refuses to write tables whose accuracy falls below 95 % or below the
// recorded figures.
//   usage: lyrano_glyph_classifiers MANIFEST OUT.bin BASELINE.txt [--update-baseline] [--sheets DIR]
// Each line of MANIFEST: KIND LABEL train|test SPACE PAGES.tif, KIND grace or jump for pages of
// LilyPond, msgrace or msjump for pages of MuseScore (signs above staves); SPACE: the staff space in
// pixels of a LilyPond page of signs without staves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "recognition/driver/image.h"
#include "recognition/symbols/glyph_classifier.h"
#include "recognition/symbols/glyph_classifier_tables.h"
#include "tools/glyph-classifiers/crops.h"

namespace {

using glyphtrain::Bitmap;

constexpr int kF = kGlyphClassifierFeatures;
constexpr int kC = kGlyphClassifierClasses;

struct Sample {
    std::vector<double> features;
    int label;
    bool test;
};

struct Set {
    const char* name;
    const char* labels;  // class 0, 1, 2
    std::array<double, 3> bias;
    std::vector<Sample> samples;
    std::vector<std::vector<Bitmap>> sheets = std::vector<std::vector<Bitmap>>(kC);
};

std::vector<double> Features(const Bitmap& crop) {
    CImage image(crop.width, crop.height);
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x)
            if (crop.At(x, y)) image.SetPixel(x, y, 1);
    CGraceNoteClassifier reader;
    const CVector& f = reader.ExtractFeatures(image);
    return std::vector<double>(f.Data(), f.Data() + kF);
}

// Min-max normalisation of the training samples and one-against-the-rest logistic scores with
// the fixed biases, each class's samples weighed as much as all the others together.
GlyphClassifierTable Train(const Set& set) {
    GlyphClassifierTable t;
    t.bias = set.bias;
    std::vector<const Sample*> train;
    for (const Sample& s : set.samples)
        if (!s.test) train.push_back(&s);
    for (int k = 0; k < kF; ++k) {
        double lo = 1e300, hi = -1e300;
        for (const Sample* s : train) lo = std::min(lo, s->features[k]), hi = std::max(hi, s->features[k]);
        if (train.empty() || hi <= lo) continue;
        t.scale[k] = 1.0 / (hi - lo);
        t.offset[k] = lo == 0 ? 0.0 : -lo / (hi - lo);
    }
    const size_t n = train.size();
    std::vector<double> z(n * kF);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < kF; ++k) z[i * kF + k] = train[i]->features[k] * t.scale[k] + t.offset[k];
    int counts[kC] = {};
    for (const Sample* s : train) ++counts[s->label];
    for (int j = 0; j < kC; ++j) {
        const double positive = counts[j] ? 0.5 / counts[j] : 0,
                     negative = 0.5 / std::max<size_t>(1, n - counts[j]);
        std::vector<double> w(kF, 0.0), m(kF, 0.0), v(kF, 0.0), g(kF);
        const double rate = 0.02, lambda = 1e-5;
        for (int step = 1; step <= 8000; ++step) {
            std::fill(g.begin(), g.end(), 0.0);
            for (size_t i = 0; i < n; ++i) {
                const double* x = &z[i * kF];
                double score = -set.bias[j];
                for (int k = 0; k < kF; ++k) score += x[k] * w[k];
                const bool yes = train[i]->label == j;
                // a margin: the right side of 0 by at least 1
                const double p = 1.0 / (1.0 + std::exp(-(score - (yes ? 1.0 : -1.0))));
                const double d = (p - (yes ? 1.0 : 0.0)) * (yes ? positive : negative);
                for (int k = 0; k < kF; ++k) g[k] += d * x[k];
            }
            for (int k = 0; k < kF; ++k) {
                g[k] += lambda * w[k];
                m[k] = 0.9 * m[k] + 0.1 * g[k];
                v[k] = 0.999 * v[k] + 0.001 * g[k] * g[k];
                const double mh = m[k] / (1 - std::pow(0.9, step)), vh = v[k] / (1 - std::pow(0.999, step));
                w[k] -= rate * mh / (std::sqrt(vh) + 1e-8);
            }
        }
        for (int k = 0; k < kF; ++k) t.weights[k * kC + j] = w[k];
    }
    return t;
}

// The share of each class's samples (test or training ones) that get their own label.
std::array<double, kC> Accuracy(const Set& set, const GlyphClassifierTable& table, bool test, int* counts) {
    int right[kC] = {}, all[kC] = {};
    CVector f(kF);
    for (const Sample& s : set.samples) {
        if (s.test != test) continue;
        for (int k = 0; k < kF; ++k) f.Set(k, s.features[k]);
        CGraceNoteClassifier c(table);
        double best = 0;
        int runnerUp = -1;
        ++all[s.label];
        if (c.Discriminate(f, &best, &runnerUp) == s.label) ++right[s.label];
    }
    std::array<double, kC> share{};
    for (int j = 0; j < kC; ++j)
        share[j] = all[j] ? static_cast<double>(right[j]) / all[j] : 0, counts[j] = all[j];
    return share;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s MANIFEST OUT.bin BASELINE.txt [--update-baseline] [--sheets DIR]\n",
                     argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--places") {
        // a look at where the grace crops of a page's first page are cut
        const std::vector<Bitmap> pages = glyphtrain::LoadPages(argv[2]);
        std::vector<glyphtrain::Placed> places;
        if (!pages.empty()) glyphtrain::GraceCrops(pages[0], std::atoi(argv[4]) != 0, &places);
        if (!pages.empty()) glyphtrain::WritePlaces(argv[3], pages[0], places, pages[0].height / 3);
        return 0;
    }
    bool update = false;
    std::string sheets;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--update-baseline") update = true;
        if (a == "--sheets" && i + 1 < argc) sheets = argv[++i];
    }
    Set grace{"grace", "012", kGraceNoteBias, {}};
    Set jump{"jump", "CS0", kJumpSignBias, {}};
    std::mt19937 random(20261217);
    std::ifstream manifest(argv[1]);
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream in(line);
        std::string kind, label, split, path;
        double space = 0;
        if (!(in >> kind >> label >> split >> space >> path)) continue;
        // msgrace and msjump: pages with staves engraved by another program
        if (kind.rfind("ms", 0) == 0) kind = kind.substr(2), space = -1;
        Set& set = kind == "grace" ? grace : jump;
        const int c = static_cast<int>(std::string(set.labels).find(label[0]));
        const bool test = split == "test";
        int found = 0;
        for (const Bitmap& page : glyphtrain::LoadPages(path)) {
            std::vector<Bitmap> crops;
            if (kind == "grace") {
                crops = glyphtrain::GraceCrops(page, c == 0);
                if (c == 0)
                    for (Bitmap& b : glyphtrain::GraceCrops(page, false)) crops.push_back(std::move(b));
            } else if (space < 0) {
                // on a page of signs only the large shapes are sure to be signs
                crops = glyphtrain::JumpCropsAboveStaves(page, c == 2 ? 1.5 : 2.0);
            } else {
                crops = glyphtrain::JumpCrops(page, space);
            }
            for (const Bitmap& crop : crops) {
                set.samples.push_back({Features(crop), c, test});
                const Bitmap rough = glyphtrain::Roughen(crop, 0.06, &random);
                set.samples.push_back({Features(rough), c, test});
                if (set.sheets[c].size() < 60 && random() % 5 == 0) set.sheets[c].push_back(rough);
                ++found;
            }
        }
        std::printf("%s %s %s: %d crops from %s\n", kind.c_str(), label.c_str(), split.c_str(), found,
                    path.c_str());
    }
    if (!sheets.empty())
        for (const Set* set : {&grace, &jump})
            for (int c = 0; c < kC; ++c)
                glyphtrain::WriteSheet(sheets + "/" + set->name + "-" + set->labels[c] + ".png",
                                       set->sheets[c]);

    std::map<std::string, double> baseline;
    {
        std::ifstream in(argv[3]);
        std::string name, label;
        double value;
        while (in >> name >> label >> value) baseline[name + " " + label] = value;
    }
    GlyphClassifierTables tables;
    tables.loaded = true;
    bool pass = true;
    std::ostringstream figures;
    for (Set* set : {&grace, &jump}) {
        const GlyphClassifierTable table = Train(*set);
        (set == &grace ? tables.grace : tables.jump) = table;
        int trained[kC] = {}, tested[kC] = {};
        const std::array<double, kC> seen = Accuracy(*set, table, false, trained);
        const std::array<double, kC> unseen = Accuracy(*set, table, true, tested);
        for (int c = 0; c < kC; ++c) {
            const std::string key = std::string(set->name) + " " + set->labels[c];
            const double floor = std::max(0.95, baseline.count(key) ? baseline[key] : 0.0);
            const bool ok = unseen[c] + 1e-9 >= floor;
            pass = pass && ok;
            std::printf("%s class \"%c\": %.4f of %d unseen crops (%.4f of %d trained on), at least %.4f%s\n",
                        set->name, set->labels[c], unseen[c], tested[c], seen[c], trained[c], floor,
                        ok ? "" : "  FALLS SHORT");
            figures << key << " " << unseen[c] << "\n";
        }
    }
    if (!pass) {
        std::fprintf(stderr, "the tables fall short of the accuracy they must reach; nothing written\n");
        return 1;
    }
    const std::vector<std::uint8_t> bytes = WriteGlyphClassifierTables(tables);
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (update) std::ofstream(argv[3]) << figures.str();
    std::printf("wrote %s\n", argv[2]);
    return 0;
}
