/*
 * Turns a page value into its address and hands it to the desktop; values outside the enum yield
 * an empty string, which opens nothing.
 */
#include "services/weblinks.h"

#include <QDesktopServices>
#include <QUrl>

#include "services/constants.h"

namespace torvane {

QString webPageUrl(WebPage page)
{
    switch (page) {
    case WebPage::Home:
        return webHomeUrl();
    case WebPage::Download:
        return webDownloadUrl();
    }
    return {};
}

void openWebPage(WebPage page)
{
    const QString url = webPageUrl(page);
    if (url.isEmpty())
        return;
    (void)QDesktopServices::openUrl(QUrl(url));
}

} // namespace torvane
