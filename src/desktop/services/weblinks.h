#pragma once

#include <QString>

// The product's web pages, opened in the desktop's browser.

namespace torvane {

enum class WebPage : int {
    Home = 0,
    Download = 2,
};

// The page's https address; empty for a value that names none.
QString webPageUrl(WebPage page);
// Opens the page in the desktop's browser; does nothing for an unknown page.
void openWebPage(WebPage page);

} // namespace torvane
