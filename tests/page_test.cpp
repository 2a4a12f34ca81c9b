// The run's page: every text from a scenario, a panel or a file name lands
// in it as text, never as markup or script, and never as a placeholder of
// the page's template.
#include <gtest/gtest.h>

#include <string>

#include "page.h"

namespace {

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(RunPage, HostileTextStaysText) {
    const std::string attack = "</title></script><script>alert(1)</script><!-- @DATA@ @TITLE@ '\"&amp;";
    app::PageData d;
    d.title = attack;
    d.video = attack + ".mp4";
    d.columns = {attack};
    d.frames = {{attack + ".png", 0.0, {1.0}}};
    d.events = {{0.5, attack}};
    d.files = {{attack, attack}};
    std::string html = app::page_html(d);
    // Only the page's own script element, its own title and one copy of the data.
    EXPECT_EQ(count(html, "<script>"), 1u);
    EXPECT_EQ(count(html, "</script>"), 1u);
    EXPECT_EQ(count(html, "<title>"), 1u);
    EXPECT_EQ(count(html, "</title>"), 1u);
    EXPECT_EQ(count(html, "<!--"), 0u);
    EXPECT_EQ(count(html, "const data = {"), 1u);
    EXPECT_EQ(count(html, "&lt;/title&gt;&lt;/script&gt;"), 2u) << "title and heading, escaped";
    EXPECT_EQ(count(html, "@DATA@ @TITLE@"), 2u + 6u) << "placeholders inside texts stay as written";
}

TEST(RunPage, Escapes) {
    struct Case {
        std::string in, html, script;
    } cases[] = {
        {"a<b>&c", "a&lt;b&gt;&amp;c", R"("a\u003cb\u003e\u0026c")"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&#39;s", R"("say \"hi\" it\u0027s")"},
        {"back\\slash\n", "back\\slash\\x0A", R"("back\\slash\\x0A")"},
        {"Z\xc3\xbcrich \xe2\x80\xa8", "Z\xc3\xbcrich \xe2\x80\xa8", "\"Z\xc3\xbcrich \\u2028\""},
        // Bytes that are not UTF-8 show as the terminal shows them: a lone
        // continuation, a cut sequence, an overlong slash.
        {"\x80x\xe2\x82y\xc0\xaf", "\\x80x\\xE2\\x82y\\xC0\\xAF", R"("\\x80x\\xE2\\x82y\\xC0\\xAF")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::html_text(c.in), c.html) << c.in;
        EXPECT_EQ(app::script_string(c.in), c.script) << c.in;
    }
}

TEST(RunPage, TemplateIsFilledInOnePass) {
    std::map<std::string, std::string> values = {{"A", "@B@"}, {"B", "b"}};
    EXPECT_EQ(app::fill_template("x @A@ y @B@ z", values), "x @B@ y b z");
    EXPECT_EQ(app::fill_template("a@b.c @ @@ @C@ @B", values), "a@b.c @ @@ @C@ @B");
    EXPECT_EQ(app::fill_template("@B@@B@", values), "bb");
}

}  // namespace
