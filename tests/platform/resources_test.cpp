/*
 * Checks how built-in resources are looked up by name and how the user's language is chosen. A
 * test table is pushed for a scope, and names and string ids are then resolved through it in the
 * language given. The table on top is asked first, and the end of the scope must bring back the
 * earlier answers.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/resources.h"
#include "platform/stringtable.h"
#include "tests/support/test_support.h"

TEST(Resources, MissingNameIsNotFound) {
    EXPECT_FALSE(ly::FindResource("no/such/resource").has_value());
    EXPECT_TRUE(ly::ListResources("no/such/").empty());
}

TEST(Resources, ReadmeIsNotBuiltIn) { EXPECT_FALSE(ly::FindResource("README.md").has_value()); }

namespace resources_test {

// Id 57344 is only in this table and 60001 is in all three string tables, so one id tests the
// fallback and the other the choice of language.
const unsigned char kStrings[] = "57344\tPlug-in\n60001\tOnly here\n";
const unsigned char kGerman[] = "60001\tNur hier\n";
const unsigned char kDialog[] = "DIALOG 180\n";
const unsigned char kFrench[] = "60001\tSeulement ici\n";

std::span<const ly::ResourceEntry> Table() {
    // Static, because the returned span only points at the entries. Each end pointer leaves out
    // the literal's closing zero.
    static const ly::ResourceEntry entries[] = {
        {"strings/plugin.tsv", kStrings, kStrings + sizeof kStrings - 1},
        {"de/strings/plugin.tsv", kGerman, kGerman + sizeof kGerman - 1},
        {"dialogs/180.txt", kDialog, kDialog + sizeof kDialog - 1},
        {"fr/strings/plugin.tsv", kFrench, kFrench + sizeof kFrench - 1},
    };
    return entries;
}

std::string Text(std::string_view name) {
    auto bytes = ly::FindResource(name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// A library's table comes first while it is pushed, in its language, and goes with its scope.
TEST(Resources, APushedTableComesFirstInItsLanguage) {
    const std::string programs = Text("dialogs/180.txt");
    const std::string title = ly::LoadStringById(57344).value_or("");
    {
        ly::ScopedResourceTable table(Table(), "de");
        EXPECT_EQ(Text("dialogs/180.txt"), "DIALOG 180\n");
        EXPECT_EQ(Text("strings/plugin.tsv"), "60001\tNur hier\n");
        EXPECT_EQ(Text("fr/strings/plugin.tsv"), "<none>");
        // The German table lacks this id, so the text comes from the one without a language
        // prefix.
        EXPECT_EQ(ly::LoadStringById(57344).value_or(""), "Plug-in");
        EXPECT_EQ(ly::LoadStringById(60001).value_or(""), "Nur hier");
        // Pushed over the German one and with no "en/" entries, so the unprefixed strings win.
        ly::ScopedResourceTable english(Table(), "en");
        EXPECT_EQ(ly::LoadStringById(60001).value_or(""), "Only here");
    }
    EXPECT_EQ(Text("dialogs/180.txt"), programs);
    EXPECT_EQ(ly::LoadStringById(57344).value_or(""), title);
    EXPECT_FALSE(ly::LoadStringById(60001).has_value());
}

TEST(Resources, TheUsersLanguageComesFromTheLocale) {
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
    } table[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"}, {nullptr, "de_AT", "en_GB.UTF-8", "de"},
        {"en_US.UTF-8", "de_DE", "de_DE", "en"}, {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, nullptr, "en"},       {nullptr, nullptr, "fr", "fr"},
    };
    for (const auto& row : table) {
        lytest::ScopedEnv all("LC_ALL", row.all), messages("LC_MESSAGES", row.messages),
            lang("LANG", row.lang);
        EXPECT_EQ(ly::UserLanguage(), row.language) << (row.lang ? row.lang : "-");
    }
}

}  // namespace resources_test
