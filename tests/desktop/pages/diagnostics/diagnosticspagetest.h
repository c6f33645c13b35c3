#pragma once

// What the tests of the diagnostics tabs share: a page in a window with its
// header over the program's controller and the simulated car, its buttons,
// its tree, the ECU box, and the adapter's command log.

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pagefixture.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/savefile.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

namespace torvane::test {

class DiagnosticsPageTest : public PageFixture {
protected:
    using MakePage = std::function<QWidget*(IApplicationController*, PageHeaderView*, QWidget*)>;

    ~DiagnosticsPageTest() override
    {
        setSaveFileDialog({});
        delete m_window;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }

    void makePage(const MakePage& make, const QSize& size = {1000, 600})
    {
        m_window = makePageWindow(size, [this, make](PageHeaderView* pageHeader, QWidget* parent) {
            header = pageHeader;
            return page = make(controller(), pageHeader, parent);
        });
        tree = page->findChild<CTreeWidget*>();
        exportButton = findButton(page, torvane::tr(TXT_Export));
        refreshButton = findButton(page, torvane::tr(TXT_Refresh));
        ecuBox = header->findChild<QComboBox*>("ecuBox");
    }
    void show() { showWindow(m_window); }
    void showAgain()
    {
        m_window->hide();
        show();
    }
    bool loaded() const { return refreshButton->isEnabled(); }
    bool waitLoaded()
    {
        return processEventsUntil([&] { return loaded(); }, 20000);
    }
    void chooseEcu(uint32_t id)
    {
        ASSERT_TRUE(processEventsUntil([&] { return ecuBox->findData(QVariant::fromValue(id)) >= 0; }));
        const int index = ecuBox->findData(QVariant::fromValue(id));
        ecuBox->setCurrentIndex(index);
        emit ecuBox->activated(index);
    }
    // A result cell: "icon text" or "- text" without an icon; "" without a cell.
    QString cell(QTreeWidgetItem* row, int column) const
    {
        QWidget* widget = tree->itemWidget(row, column);
        if (!widget)
            return QString();
        const auto labels = widget->findChildren<QLabel*>();
        if (labels.size() != 2)
            return QStringLiteral("?");
        return (labels[0]->pixmap().isNull() ? QStringLiteral("- ") : QStringLiteral("icon ")) + labels[1]->text();
    }
    static QStringList texts(const QTreeWidgetItem* row, int columns)
    {
        QStringList out;
        for (int c = 0; c < columns; ++c)
            out << row->text(c).trimmed();
        return out;
    }
    // The notice over the table that a read failed while rows were read:
    // its text while shown, else "".
    QString notice() const
    {
        auto* label = page->findChild<QLabel*>(QStringLiteral("readFailure"));
        return label && label->isVisible() ? label->text() : QString();
    }
    // The page's report as Export saves it (empty when none was saved).
    QString exportedReport() { return PageFixture::exportedReport(exportButton); }
    size_t commandCount() { return simulator().engine().commandLog().size(); }
    std::vector<std::string> commandsSince(size_t start)
    {
        const auto log = simulator().engine().commandLog();
        return std::vector<std::string>(log.begin() + static_cast<long>(std::min(start, log.size())), log.end());
    }
    static int countStarting(const std::vector<std::string>& commands, const std::string& prefix)
    {
        return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                              [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    QWidget* m_window = nullptr;
    PageHeaderView* header = nullptr;
    QWidget* page = nullptr;
    CTreeWidget* tree = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QComboBox* ecuBox = nullptr;
};

} // namespace torvane::test
