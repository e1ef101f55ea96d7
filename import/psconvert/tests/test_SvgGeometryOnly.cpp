// The geometry-only copy of an SVG drawing, as text: what paints goes, everything else stays byte
// for byte.
#include <gtest/gtest.h>

#include <string>

#include "import/psconvert/SvgGeometryOnly.h"

namespace {

TEST(SvgGeometryOnly, PaintGoesAndEverythingElseStays)
{
    const struct {
        const char* svg;
        const char* plain;
    } cases[] = {
        // Attributes: paint made solid, paint-only properties removed, "none" and "inherit" kept.
        {R"~(<rect fill="url(#g)" stroke='rgba(0,0,0,.5)' opacity="0.5" x="1"/>)~",
         R"~(<rect fill="#000000" stroke='#000000' x="1"/>)~"},
        {R"~(<g fill-opacity=".2" stroke-opacity="1" filter="url(#f)" mask="url(#m)" clip-path="url(#c)">)~", "<g>"},
        {R"~(<path fill="none" stroke="inherit" d="M0 0L1 1"/>)~",
         R"~(<path fill="none" stroke="inherit" d="M0 0L1 1"/>)~"},
        // Style attributes, with semicolons inside brackets and quotes, and !important kept.
        {R"~(<rect style="fill:url('#a;b') red;opacity:.5; stroke : blue !important;mix-blend-mode:multiply"/>)~",
         R"~(<rect style="fill:#000000; stroke :#000000 !important"/>)~"},
        // Style sheets, in CDATA, at-rules and comments included; selectors untouched.
        {"<style><![CDATA[ .a{fill:url(#g)} /* fill:url(#x) */ @media print { .b { opacity:0 } } ]]></style>",
         "<style><![CDATA[ .a{fill:#000000} /* fill:url(#x) */ @media print { .b {} } ]]></style>"},
        // What is not paint: comments, the document type with its entities, text, animations.
        {"<!DOCTYPE svg [ <!ENTITY ns \"fill\"> ]><!-- fill=\"url(#a)\" --><text>fill=\"red\"</text>",
         "<!DOCTYPE svg [ <!ENTITY ns \"fill\"> ]><!-- fill=\"url(#a)\" --><text>fill=\"red\"</text>"},
        {R"~(<animate attributeName="x" fill="freeze" opacity="1"/>)~",
         R"~(<animate attributeName="x" fill="freeze" opacity="1"/>)~"},
        {R"~(<svg:rect svg:fill="url(#g)" fill="url(#g)"/>)~", R"~(<svg:rect svg:fill="url(#g)" fill="#000000"/>)~"},
        // Text that is no XML goes through untouched.
        {"<rect fill=url(#g) opacity=\"1\"", "<rect fill=url(#g) opacity=\"1\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SvgGeometryOnly(c.svg), c.plain) << c.svg;
}

} // namespace
