#pragma once

// GoogleTest prints QString values (also inside containers) as quoted UTF-8
// text instead of raw bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
