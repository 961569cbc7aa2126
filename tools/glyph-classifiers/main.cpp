// Trains the tables of the grace-note and jump-sign classifiers from crops of engraved pages and
// writes them as the program's table file. It prints the accuracy per class on crops of pages it
// did not train on and refuses to write tables whose accuracy falls below 95 % or below the
// recorded figures.
//   usage: lyrano_glyph_classifiers MANIFEST OUT.bin BASELINE.txt [--update-baseline] [--sheets DIR]
//          [--keep-jump]
// Each line of MANIFEST: KIND LABEL train|test SPACE DPI PAGES, KIND grace or jump for pages of
// LilyPond, msgrace or msjump for pages of MuseScore (signs above staves); SPACE: the staff space in
// pixels of a LilyPond page of signs without staves. Jump pages are bilevel TIFF files; grace pages
// are colour PPM files with the grace notes in red, whose grace candidates the recogniser's own
// stages cut: one showing red ink is a grace note of the page's label, one without is "0".
// --keep-jump: the jump-sign table of OUT.bin and its figures stay as they are.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
    Bitmap crop;  // kept for the held-out samples only
};

struct Set {
    const char* name;
    const char* labels;  // class 0, 1, 2
    std::array<double, 3> bias;
    double firstSide;  // the weight of the side of each score that holds class 0's samples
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
// the fixed biases, each class's samples weighed as much as all the others together; then the
// side of each score that holds class 0 weighs FIRSTSIDE times as much.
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
        double positive = counts[j] ? 0.5 / counts[j] : 0,
               negative = 0.5 / std::max<size_t>(1, n - counts[j]);
        (j == 0 ? positive : negative) *= set.firstSide;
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

// Whether CANDIDATE shows a grace note of PAGE: 1 when it holds red ink (a grace note's) as much
// as a good part of a head, 0 when next to none, -1 (left out) between. Some engravings draw
// only the grace notes' heads in red, and a candidate may end at the stave with the head beyond
// it: red ink up to a line distance above and below counts.
int ShowsGraceNote(const glyphtrain::MarkedPage& page, const glyphtrain::GraceCandidate& candidate) {
    glyphtrain::Placed around = candidate.place;
    around.top -= candidate.space;
    around.bottom += candidate.space;
    const double red = glyphtrain::InkIn(page.red, around);
    const double head = static_cast<double>(candidate.space) * candidate.space;
    if (red >= 0.15 * head) return 1;
    if (red <= 0.02 * head) return 0;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: %s MANIFEST OUT.bin BASELINE.txt [--update-baseline] [--sheets DIR] [--keep-jump]\n",
            argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--places" && argc >= 5) {
        // a look at the grace candidates of a page's first page: --places PAGE.ppm OUT.png DPI
        // (or of a bilevel TIFF file, all of it black)
        std::vector<glyphtrain::MarkedPage> pages = glyphtrain::LoadMarkedPages(argv[2]);
        for (const Bitmap& page : glyphtrain::LoadPages(argv[2]))
            pages.push_back({page, Bitmap(page.width, page.height)});
        if (pages.empty()) return 1;
        std::vector<glyphtrain::Placed> places;
        std::vector<int> labels;
        std::vector<Bitmap> crops;
        for (const glyphtrain::GraceCandidate& g :
             glyphtrain::RecognisedGraceCrops(pages[0].ink, std::atoi(argv[4]))) {
            places.push_back(g.place);
            crops.push_back(g.picture);
            labels.push_back(ShowsGraceNote(pages[0], g));
            std::printf("%d %d %d %d: ink %d red %d space %d: %d\n", g.place.left, g.place.top, g.place.right,
                        g.place.bottom, glyphtrain::InkIn(pages[0].ink, g.place),
                        glyphtrain::InkIn(pages[0].red, g.place), g.space, labels.back());
        }
        glyphtrain::WritePlaces(argv[3], pages[0], places, labels, pages[0].ink.height);
        glyphtrain::WriteSheet(std::string(argv[3]) + "-crops.png", crops);
        return 0;
    }
    bool update = false, keepJump = false;
    std::string sheets;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--update-baseline") update = true;
        if (a == "--keep-jump") keepJump = true;
        if (a == "--sheets" && i + 1 < argc) sheets = argv[++i];
    }
    // a grace note found where there is none costs more than one missed
    Set grace{"grace", "012", kGraceNoteBias, 3.0, {}};
    Set jump{"jump", "CS0", kJumpSignBias, 1.0, {}};
    std::mt19937 random(20261217);
    std::ifstream manifest(argv[1]);
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream in(line);
        std::string kind, label, split, path;
        double space = 0;
        int dpi = 0;
        if (!(in >> kind >> label >> split >> space >> dpi >> path)) continue;
        // msgrace and msjump: pages with staves engraved by another program
        if (kind.rfind("ms", 0) == 0) kind = kind.substr(2), space = -1;
        if (kind == "jump" && keepJump) continue;
        Set& set = kind == "grace" ? grace : jump;
        const int c = static_cast<int>(std::string(set.labels).find(label[0]));
        const bool test = split == "test";
        int found = 0, counts[kC] = {}, left = 0;
        auto add = [&](const Bitmap& crop, int as) {
            set.samples.push_back({Features(crop), as, test, test ? crop : Bitmap()});
            const Bitmap rough = glyphtrain::Roughen(crop, 0.06, &random);
            set.samples.push_back({Features(rough), as, test, test ? rough : Bitmap()});
            if (set.sheets[as].size() < 60 && random() % 5 == 0) set.sheets[as].push_back(rough);
            ++found;
            ++counts[as];
        };
        if (kind == "grace") {
            // the recogniser's own candidates, a grace note where the engraving drew one in red
            for (const glyphtrain::MarkedPage& page : glyphtrain::LoadMarkedPages(path))
                for (const glyphtrain::GraceCandidate& g : glyphtrain::RecognisedGraceCrops(page.ink, dpi)) {
                    const int shows = ShowsGraceNote(page, g);
                    if (shows < 0 || (shows && c == 0)) {
                        ++left;
                        continue;
                    }
                    add(g.picture, shows ? c : 0);
                }
        } else {
            for (const Bitmap& page : glyphtrain::LoadPages(path)) {
                std::vector<Bitmap> crops;
                if (space < 0) {
                    // on a page of signs only the large shapes are sure to be signs
                    crops = glyphtrain::JumpCropsAboveStaves(page, c == 2 ? 1.5 : 2.0);
                } else {
                    crops = glyphtrain::JumpCrops(page, space);
                }
                for (const Bitmap& crop : crops) add(crop, c);
            }
        }
        std::printf("%s %s %s: %d crops (%d %c, %d %c, %d %c, %d left out) from %s\n", kind.c_str(),
                    label.c_str(), split.c_str(), found, counts[0], set.labels[0], counts[1], set.labels[1],
                    counts[2], set.labels[2], left, path.c_str());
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
    std::ostringstream figures, keptFigures;
    if (keepJump) {
        // the jump-sign table of the file as it is, with its recorded figures
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<std::uint8_t> old((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
        std::string error;
        if (!ReadGlyphClassifierTables(old, &tables, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        for (int c = 0; c < kC; ++c) {
            const std::string key = std::string(jump.name) + " " + jump.labels[c];
            keptFigures << key << " " << baseline[key] << "\n";
        }
    }
    tables.loaded = true;
    bool pass = true;
    for (Set* set : {&grace, &jump}) {
        if (set == &jump && keepJump) continue;
        const GlyphClassifierTable table = Train(*set);
        (set == &grace ? tables.grace : tables.jump) = table;
        int trained[kC] = {}, tested[kC] = {};
        const std::array<double, kC> seen = Accuracy(*set, table, false, trained);
        const std::array<double, kC> unseen = Accuracy(*set, table, true, tested);
        if (!sheets.empty()) {
            // the held-out crops each class loses
            std::vector<std::vector<Bitmap>> wrong(kC);
            CVector f(kF);
            for (const Sample& s : set->samples) {
                if (!s.test || wrong[s.label].size() >= 60) continue;
                for (int k = 0; k < kF; ++k) f.Set(k, s.features[k]);
                CGraceNoteClassifier c(table);
                double best = 0;
                int runnerUp = -1;
                if (c.Discriminate(f, &best, &runnerUp) != s.label) wrong[s.label].push_back(s.crop);
            }
            for (int c = 0; c < kC; ++c)
                glyphtrain::WriteSheet(sheets + "/" + set->name + "-" + set->labels[c] + "-lost.png",
                                       wrong[c]);
        }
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
    if (update) std::ofstream(argv[3]) << figures.str() << keptFigures.str();
    std::printf("wrote %s\n", argv[2]);
    return 0;
}
