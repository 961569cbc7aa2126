/*
 * Checks the table that maps numeric ids to texts, first the built-in one and then one built from
 * small files given as strings. Lookups by id report a missing id and leave the target string as
 * it was. Building never stops at a bad line: it collects an error and goes on.
 */
#include <gtest/gtest.h>

#include "platform/stringtable.h"

namespace {

TEST(StringTable, BuiltInFilesAreSound) {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(ly::StringTableErrors().empty()) << ly::StringTableErrors().front();
}

TEST(StringTable, LookupReportsWhetherTheIdExists) {
    EXPECT_EQ(ly::LoadStringById(57345), "Ready");
    EXPECT_FALSE(ly::LoadStringById(1).has_value());

    CString s("unchanged");
    EXPECT_FALSE(s.LoadString(1));
    EXPECT_EQ(s, "unchanged");
    EXPECT_TRUE(s.LoadString(57345));
    EXPECT_EQ(s, "Ready");

    CString f("keep");
    AfxFormatString1(f, 1, "x");
    EXPECT_EQ(f, "keep");
}

TEST(StringTable, ParsesEscapesCommentsAndDuplicates) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"strings/a.tsv", "# comment\n10\tone\\ntwo\\tthree\\\\four\r\n\n11\t\n12\tlone \\q slash\n"},
        {"strings/b.tsv", "13\tb\n10\tagain\nbad line\n70000\ttoo big\n14x\tjunk\n"},
    };
    const ly::StringTableData t = ly::BuildStringTable(files);
    // The first definition of 10 stays; the later one in b.tsv only adds an error.
    EXPECT_EQ(t.texts.at(10), "one\ntwo\tthree\\four");
    EXPECT_EQ(t.texts.at(11), "");
    EXPECT_EQ(t.texts.at(12), "lone \\q slash");
    EXPECT_EQ(t.texts.at(13), "b");
    EXPECT_EQ(t.texts.size(), 4u);
    ASSERT_EQ(t.errors.size(), 4u);
    EXPECT_EQ(t.errors[0], "strings/b.tsv:2: id 10 already defined at strings/a.tsv:2");
    EXPECT_NE(t.errors[1].find("strings/b.tsv:3:"), std::string::npos);
    EXPECT_NE(t.errors[2].find("strings/b.tsv:4:"), std::string::npos);
    EXPECT_NE(t.errors[3].find("strings/b.tsv:5:"), std::string::npos);
}

}  // namespace
