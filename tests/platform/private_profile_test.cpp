// Initialisation files of the Windows form: reading values as the Windows functions do, writing
// keys in place or at the end of their section, Windows-1252 text, and the file written whole.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/private_profile.h"
#include "tests/support/test_support.h"

namespace {

// Line ends are mixed on purpose: the last section uses bare line feeds, while the others use the
// Windows form.
constexpr std::string_view kFile =
    "; made by hand\r\n"
    "[Names]\r\n"
    "0 = Grand Piano \r\n"
    "1=\"  Quoted  \"\r\n"
    "2=caf\xE9\r\n"
    "; 3=commented\r\n"
    "no key line\r\n"
    "\r\n"
    "[Other]\n"
    "0=zero\n";

// Section names ignore case. Blanks around a value are dropped, but quotes protect those inside
// them and are themselves removed. The single byte E9 is Windows-1252 and comes back as UTF-8. A
// commented key and a line without an equals sign give no value.
TEST(PrivateProfile, ValuesReadAsTheWindowsFunctionsReadThem) {
    ly::PrivateProfileFile file;
    file.Parse(kFile);
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } rows[] = {
        {"Names", "0", "Grand Piano"},  {"names", "1", "  Quoted  "},           {"NAMES", "2", "caf\u00e9"},
        {"Names", "3", std::nullopt},   {"Names", "no key line", std::nullopt}, {"Other", "0", "zero"},
        {"Missing", "0", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(file.Read(row.section, row.key), row.value) << row.section << row.key;
    // The longest value.
    file.Parse("[S]\nk=" + std::string(2000, 'x') + "\n");
    // A text of 2000 characters is cut to the limit, not refused.
    EXPECT_EQ(file.Read("S", "k")->size(), ly::PrivateProfileFile::kMaxValue);
}

// An existing key is replaced in place and loses the blanks around its equals sign. A new key goes
// after the last line of its section that is not blank, a new section to the end. The line feed
// inside "Five\nlines" becomes a blank, since it would break the line in two, and bare line feeds
// come out in the Windows form.
TEST(PrivateProfile, WritingKeepsTheRestOfTheFile) {
    ly::PrivateProfileFile file;
    file.Parse(kFile);
    file.Write("names", "0", "Lute");
    file.Write("Names", "5", " Five\nlines ");
    file.Write("New", "1", "one");
    EXPECT_EQ(file.Serialize(),
              "; made by hand\r\n"
              "[Names]\r\n"
              "0=Lute\r\n"
              "1=\"  Quoted  \"\r\n"
              "2=caf\xE9\r\n"
              "; 3=commented\r\n"
              "no key line\r\n"
              "5= Five lines \r\n"
              "\r\n"
              "[Other]\r\n"
              "0=zero\r\n"
              "[New]\r\n"
              "1=one\r\n");
    // The blanks written around the value stay in the file but are trimmed on reading.
    EXPECT_EQ(file.Read("Names", "5"), "Five lines");

    lytest::TempDir dir;
    const std::string path = (dir.path() / "names.cif").string();
    ASSERT_TRUE(file.Save(path));
    ly::PrivateProfileFile back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.Serialize(), file.Serialize());
    EXPECT_FALSE(back.Load((dir.path() / "missing.cif").string()));
    // A failed load also drops what the object held before.
    EXPECT_FALSE(back.Read("Names", "0"));
}

}  // namespace
