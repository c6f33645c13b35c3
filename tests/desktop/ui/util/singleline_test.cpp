// A text on one line, as the eliding labels show a value.

#include <QString>
#include <gtest/gtest.h>

#include "qstringprinter.h"
#include "ui/util/singleline.h"

using namespace torvane;

TEST(SingleLineTest, EveryLineBreakBecomesOneSpace)
{
    const struct {
        const char16_t* text;
        const char16_t* line;
    } cases[] = {
        {u"AB-123", u"AB-123"},
        {u"", u""},
        {u"AB\n12\r\n34", u"AB 12 34"},
        {u"AB\r12\n\n34", u"AB 12  34"},
        {u"\r\nAB\r\n", u" AB "},
        {u"A\vB\fC\u0085D\u2028E\u2029F", u"A B C D E F"},
        // Other white space stays as it is.
        {u"A\tB  C", u"A\tB  C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(singleLine(QString::fromUtf16(c.text)), QString::fromUtf16(c.line));
}
