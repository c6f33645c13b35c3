/*
 * Searches all descendants of root, not just direct children, comparing texts with any mnemonic
 * ampersand included.
 */
#include "widgetlookup.h"

#include <QPushButton>

namespace torvane::test {

QPushButton* findButton(const QWidget* root, const QString& text)
{
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace torvane::test
