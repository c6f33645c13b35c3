#pragma once

#include <QStringList>

namespace torvane {

// Registers the compiled-in resources of the program's library (the style
// sheet, the images, the fonts): a static library's resources are only linked
// in when something names them. Call once, before the first resource is used.
void initResources();

// The application fonts, in the order they are added.
QStringList applicationFontFiles();

// Adds the application fonts and lets "Oswald" stand for Roboto Condensed.
// Returns whether every font was added.
bool registerApplicationFonts();

} // namespace torvane
