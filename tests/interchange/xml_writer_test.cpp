// The XML text writer: the exact bytes of its fixed pieces, indentation, self-closing elements,
// escaping and UTF-8, buffer growth and saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interchange/musicxml/xml_writer.h"
#include "tests/support/test_support.h"

namespace {

// Builds one nested document and compares it whole. The second argument of BeginElement makes an
// element self-closing; the third leaves its start tag open, so attributes may follow until
// CloseStartTag writes the bracket.
TEST(XmlWriter, DocumentFrame) {
    CXmlWriter w;
    w.WriteProlog(false);
    w.WriteDoctype("root SYSTEM \"r.dtd\"");
    w.BeginElement("root", false, false);
    w.WriteCommentBanner();
    w.BeginElement("a", false, true);
    w.WriteAttribute("k", "v");
    w.WriteIntAttribute("n", -3);
    w.CloseStartTag();
    w.WriteIntElement("b", 7);
    w.WriteDoubleElement("c", 1439.3333);
    w.BeginElement("e", false, false);  // neither text nor children
    // With no child written, the end tag follows on the same line, while "a" and "root" get theirs
    // on a new line at their own depth.
    w.EndElement();
    w.EndElement();
    w.EndElement();
    // 4 + 2 + 59 + 2 + 3 + 2 = 72 bytes. The banner ends its own line and the next element starts
    // with another line break, hence the blank line between them.
    const std::string banner = "<!--\r\n" + std::string(59, '=') + "\r\n-->\r\n";
    EXPECT_EQ(banner.size(), 72u);
    EXPECT_EQ(w.GetText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
              "<!DOCTYPE root SYSTEM \"r.dtd\">\r\n"
              "\r\n<root>" +
                  banner +
                  "\r\n\t<a k=\"v\" n=\"-3\">"
                  "\r\n\t\t<b>7</b>"
                  "\r\n\t\t<c>1439.33</c>"
                  "\r\n\t\t<e></e>"
                  "\r\n\t</a>"
                  "\r\n</root>");
    EXPECT_EQ(w.GetDepth(), 0);
}

TEST(XmlWriter, EmptyElementsCloseThemselves) {
    CXmlWriter w;
    w.BeginElement("note", false, false);
    w.BeginElement("chord", true, false);  // complete at once
    w.BeginElement("wedge", true, true);
    w.WriteAttribute("type", "stop");
    w.WriteIntAttribute("number", 1);
    w.CloseStartTag();  // complete here
    // Only "note" is still open: a self-closing element leaves the depth as it was and must get no
    // EndElement.
    EXPECT_EQ(w.GetDepth(), 1);
    w.EndElement();
    EXPECT_EQ(w.GetText(), "\r\n<note>\r\n\t<chord/>\r\n\t<wedge type=\"stop\" number=\"1\"/>\r\n</note>");

    CXmlWriter standalone;
    standalone.WriteProlog(true);
    EXPECT_EQ(standalone.GetText(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
}

TEST(XmlWriter, TextIsEscapedAndUtf8) {
    // The literal with \x1F is split before "b" because a hex escape takes in every hex digit
    // after it, and "b" is one.
    const struct {
        const char* text;
        const char* written;
    } table[] = {
        {"Tom & \"Jerry\" <b> 'x'", "Tom &amp; &quot;Jerry&quot; &lt;b&gt; &apos;x&apos;"},
        {"\xC3\xA9", "\xC3\xA9"},                  // U+00E9
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},          // U+20AC
        {"\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E"},  // U+1D11E, one 4-byte character
        {"a\tb\nc\rd", "a\tb\nc\rd"},
        {"a\x01\x1F"
         "b",
         "ab"},                    // XML cannot hold these controls
        {"\xFF", "\xEF\xBF\xBD"},  // a stray byte becomes U+FFFD
    };
    for (const auto& row : table) {
        CXmlWriter w;
        w.WriteText(row.text);
        EXPECT_EQ(w.GetText(), row.written) << row.text;
    }
    CXmlWriter attribute;
    attribute.BeginElement("a", false, true);
    attribute.WriteAttribute("t", "1 & 2");
    // CloseStartTag was not called, so the text stops after the attribute's closing quote.
    EXPECT_EQ(attribute.GetText(), "\r\n<a t=\"1 &amp; 2\"");
}

TEST(XmlWriter, BufferGrowsInSteps) {
    CXmlWriter w;
    EXPECT_EQ(w.GetCapacity(), 10240u);
    w.WriteText(std::string(10239, 'x'));  // one byte stays free
    EXPECT_EQ(w.GetCapacity(), 10240u);
    w.WriteText(std::string(20000, 'y'));
    // 10240 + 20000: the text is now 30239 bytes, again one short of the capacity.
    EXPECT_EQ(w.GetCapacity(), 30240u);
    w.WriteText("z");  // from here on the buffer doubles
    // The text reaches 30240 bytes, which would fill the buffer exactly; the spare byte forces the
    // growth to 2 * 30240.
    EXPECT_EQ(w.GetCapacity(), 60480u);
    EXPECT_EQ(w.GetText().size(), 30240u);
    // The last "x" is at index 10238, so this slice spans the join where the buffer grew and shows
    // the old text was kept.
    EXPECT_EQ(w.GetText().substr(10238, 3), "xyy");
}

TEST(XmlWriter, SaveToFile) {
    lytest::TempDir dir;
    CXmlWriter w;
    w.WriteProlog(false);
    w.BeginElement("r", false, false);
    w.EndElement();
    const std::string path = (dir / "out.xml").string();
    ASSERT_TRUE(w.SaveToFile(path));
    EXPECT_EQ(lytest::ReadFileBytes(path), std::string(w.GetText()));
    // Saved again over the first file: the same bytes.
    ASSERT_TRUE(w.SaveToFile(path));
    // Appending instead of replacing would give twice this size.
    EXPECT_EQ(lytest::ReadFileBytes(path).size(), w.GetText().size());

    // The parent folder does not exist; saving must fail without creating it.
    const std::string missing = (dir / "no-such-folder" / "out.xml").string();
    EXPECT_FALSE(w.SaveToFile(missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
