#pragma once

#include <QStringList>

#include "ui/widgets/pageview.h"

class QFrame;
class QLabel;
class QPushButton;
class QString;

namespace torvane {

class CTreeWidget;

// A page view that reads one table from the car, with Export and Refresh
// under it.
//
// While a read runs both buttons and the header's ECU list are closed and the
// table is empty; a read that ends connected opens them again; without a link
// the table says "Not connected" instead of showing a list it never read, and
// a lost link drops what is still on its way. Export asks for the file and
// leaves the writing to the page.
//
// A read that failed says so: over the empty table when nothing was read;
// when rows were read, they stay and a notice over the table says the read
// failed, until the next read starts.
//
// A page gives its column layout (setUpColumns), fills the tree from its view
// model's rows, and routes the view model's busy and failure to showState and
// showFailure.
class TablePageView : public PageView {
    Q_OBJECT
public:
    ~TablePageView() override;

protected:
    // The title and the help of the table frame are text ids.
    TablePageView(IApplicationController* controller, PageHeaderView* header, QWidget* parent, int titleId, int helpId);

    // The headers and widths of the tree's columns (setColumns for the usual).
    virtual void setUpColumns() = 0;
    // The view model's wiring and the page's own controls; the base wires
    // Export and Refresh.
    virtual void createPageConnections() = 0;
    // Whether the library still has the view model's link.
    virtual bool libraryConnected() const = 0;
    // Drops whatever the view model still has on its way (the link went down).
    virtual void discardPending() = 0;
    // Writes the page's report to the chosen file.
    virtual void exportTo(const QString& fileName) = 0;
    // The page's own choices beside the table: closed while a read runs,
    // opened again when one ends connected.
    virtual void enableChoices(bool enabled);
    // No link: "Not connected" over an empty table. A page with more than
    // the table empties that too, then calls this.
    virtual void showDisconnected();

    // The table frame over the button strip.
    void createLayout() override;
    void onDisconnected() override;

    // The usual columns: the first one takes the room left, the others fit
    // their content.
    void setColumns(const QStringList& labels);
    // The titled table frame with its help, the columns laid out.
    QFrame* makeTableFrame();
    // Export (with its save icon), the page's extra button if any, Refresh.
    QFrame* makeButtonFrame(QPushButton* extra = nullptr);

    // The view model's busy: the buttons, the header's ECU list and the table.
    void showState(bool busy);
    // A read that failed, wholly or in part, is no proof that the ECU has
    // nothing (more) to show: the message over an empty table, the notice
    // over rows read.
    void showFailure();
    // The notice over the table: "what: Request timeout or failure", or the
    // failure alone when what is empty (the part that failed is not known).
    void showFailureNotice(const QString& what = QString());
    // A text over the tree (empty: none).
    void showMessage(const QString& message);

    CTreeWidget* tree() const { return m_tree; }
    QPushButton* exportButton() const { return m_exportButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }

private:
    void createConnections() final;
    void exportReport();

    CTreeWidget* m_tree;
    // Over the tree: the read failed although rows were read (hidden
    // otherwise).
    QLabel* m_failureNotice;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    int m_titleId;
    int m_helpId;
};

} // namespace torvane
