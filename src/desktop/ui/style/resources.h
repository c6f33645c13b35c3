#pragma once

#include <QString>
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

// The program's style sheet (":/file/torvane.qss") with its colour tokens
// filled in for the theme: tvn-button-bg, tvn-info-gray (the vehicle panel
// and the summary cards under white text), tvn-grid-line (the lines
// between table columns) and tvn-link-gray (text buttons). Empty when the sheet cannot be read.
QString programStyleSheet(bool dark);

} // namespace torvane
