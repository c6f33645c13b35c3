#pragma once

#include <QWidget>

#include "pages/troublecodes/dtcdatabaseviewmodel.h"

class QComboBox;
class QLineEdit;
class QShowEvent;
class QTimer;

namespace torvane {

class CTableView;
class DtcDatabaseFilterProxyModel;
class DtcDatabaseTableViewModel;
class IApplicationController;
class PageHeaderView;

// The built-in trouble-code table, browsable without a car: every code in a
// sortable table, narrowed by a plain-text filter on one column or on all of
// them. The filter follows the pattern 300 ms after the last change of it, and
// a change of column at once. Every showing reads the whole table again.
class DtcDatabaseView : public QWidget {
    Q_OBJECT
public:
    DtcDatabaseView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~DtcDatabaseView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createLayout(bool dark);
    void createConnections();
    void updateItems(const DtcDatabaseViewModel::Items& items);

    PageHeaderView* m_header;
    QTimer* m_filterTimer;
    QLineEdit* m_filterEdit;
    QComboBox* m_columnBox;
    CTableView* m_table;
    DtcDatabaseTableViewModel* m_tableModel;
    DtcDatabaseFilterProxyModel* m_proxyModel;
    DtcDatabaseViewModel* m_viewModel;
    bool m_ready = false;
};

} // namespace torvane
