#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "obd/ecus/iecu.h"
#include "ui/widgets/pageheaderitemviewmodel.h"

class QComboBox;
class QLabel;
class QPixmap;

namespace torvane {

class IApplicationController;
class PageHeaderViewModel;

// The header strip of a main-window page: its icon, its upper-case title and
// the box choosing the ECU the page works on, which the page's views show,
// hide, enable and disable. The box follows the ECU manager: the list is
// loaded whenever the header is shown and follows the manager's events; the
// user's choice goes to the manager, which moves every page header.
class PageHeaderView : public QWidget {
    Q_OBJECT
public:
    PageHeaderView(IApplicationController* context, QWidget* parent);
    ~PageHeaderView() override;

    void setHeader(const QPixmap& icon, const QString& title);
    void showEcuSelection();
    void hideEcuSelection();
    void enableEcuSelection();
    void disableEcuSelection();

signals:
    // The manager reported a current ECU; the box has moved to it when it has
    // its entry.
    void ecuChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setUp();
    void rebuildBackground(const QSize& size);
    void onUpdated(const PageHeaderItems& items, std::optional<obd::EcuId> current);
    void onActivated(obd::EcuId id);

    std::unique_ptr<QPixmap> m_background;
    QLabel* m_icon;
    QLabel* m_title;
    QComboBox* m_ecuBox;
    std::unique_ptr<PageHeaderViewModel> m_viewModel;
};

} // namespace torvane
