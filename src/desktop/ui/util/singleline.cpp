/*
 * Copies a text with each line break turned into a space, in one pass, after a first scan that
 * hands a text without breaks back unchanged.
 */
#include "ui/util/singleline.h"

#include <algorithm>

namespace torvane {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

} // namespace

QString singleLine(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), isLineBreak))
        return text;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c)) {
            line += c;
            continue;
        }
        // A carriage return and the line feed after it are one break.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        // "a\r\nb" gives "a b", while "a\n\rb" gives two spaces: only a carriage return followed
        // by a line feed is joined.
        line += u' ';
    }
    return line;
}

} // namespace torvane
