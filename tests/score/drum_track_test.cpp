// The automatic drum track: its styles load through the installed loader, and a cursor walks its
// entries from the one that holds a measure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "score/drum_set.h"

namespace {

struct Pattern : ly::IDrumPattern {};

// Knows the styles named in KNOWN.
struct Loader : ly::IDrumStyleLoader {
    std::shared_ptr<const ly::IDrumPattern> LoadStyle(const std::string& name) override {
        asked.push_back(name);
        for (const std::string& k : known)
            if (k == name) return std::make_shared<Pattern>();
        return nullptr;
    }
    std::vector<std::string> known, asked;
};

// Rock over measures 0-1, silence over 2, Waltz from 3 to the end.
CDrumTrackList TwoStyles() {
    CDrumTrackList list;
    list.Append("Rock", 0, 1);
    list.Append("Waltz", 3);
    return list;
}

TEST(DrumTrack, StylesAreUsableWhenTheLoaderKnowsOne) {
    struct Row {
        const char* name;
        bool installed;
        std::vector<std::string> known;
        bool usable;
    };
    const Row rows[] = {
        {"no loader", false, {"Rock", "Waltz"}, false},
        {"both known", true, {"Rock", "Waltz"}, true},
        {"one known", true, {"Waltz"}, true},
        {"none known", true, {"Swing"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Loader loader;
        loader.known = row.known;
        std::unique_ptr<ly::ScopedService<ly::DrumStyleLoaderService>> scope;
        if (row.installed) scope = std::make_unique<ly::ScopedService<ly::DrumStyleLoaderService>>(&loader);
        CDrumTrackList list = TwoStyles();
        EXPECT_EQ(list.LoadStyles(), row.usable);
        const std::vector<std::string> asked =
            row.installed ? std::vector<std::string>{"Rock", "Waltz"} : std::vector<std::string>{};
        EXPECT_EQ(loader.asked, asked);
        for (const auto& entry : list.GetEntries()) {
            bool known = false;
            for (const std::string& k : row.known) known = known || (row.installed && k == entry.name);
            EXPECT_EQ(entry.pattern != nullptr, known) << entry.name;
        }
    }
    CDrumTrackList empty;
    EXPECT_FALSE(empty.LoadStyles());
}

TEST(DrumTrack, TheCursorStartsAtTheEntryOfAMeasure) {
    struct Row {
        std::int32_t measure;
        bool held;
        std::vector<std::string> walked;  // the entries NextEntry gives from there
    };
    const Row rows[] = {
        {0, true, {"Rock", "Waltz"}}, {1, true, {"Rock", "Waltz"}}, {2, false, {"Waltz"}},
        {3, true, {"Waltz"}},         {100000, true, {"Waltz"}},    {-1, false, {"Rock", "Waltz"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.measure);
        CDrumTrackList list = TwoStyles();
        EXPECT_EQ(list.SeekMeasure(row.measure), row.held);
        std::vector<std::string> walked;
        CDrumTrackList::Entry entry;
        while (list.NextEntry(entry)) walked.push_back(entry.name);
        EXPECT_EQ(walked, row.walked);
        EXPECT_FALSE(list.NextEntry(entry));
    }
    // A list that ends before the measure leaves the cursor at the end.
    CDrumTrackList closed;
    closed.Append("Rock", 0, 1);
    CDrumTrackList::Entry entry;
    EXPECT_FALSE(closed.SeekMeasure(2));
    EXPECT_FALSE(closed.NextEntry(entry));
    // A reset list has no entries.
    CDrumTrackList list = TwoStyles();
    list.Reset();
    EXPECT_FALSE(list.SeekMeasure(0));
    EXPECT_FALSE(list.NextEntry(entry));
}

}  // namespace
