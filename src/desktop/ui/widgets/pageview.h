#pragma once

#include <QWidget>

#include <memory>

class QShowEvent;

namespace torvane {

class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The life cycle that the views of the main window's pages share.
//
// A view is built while its page is still being built, so its layout and its
// connections wait for the first turn of the event loop (createLayout, then
// createConnections). From then on every showing loads (load); an ECU chosen
// in the header while the view is shown loads again (ecuChanged); the
// connectivity manager's connected and disconnected reach onConnected and
// onDisconnected. A view shown before its wiring existed loads as soon as the
// wiring is made: that first load would otherwise have reached nobody. The
// library chooses the car's ECU before it reports the link open, so a view
// that offers the ECU choice and is shown while connecting may load on that
// choice and find no link yet: it loads again when the link is up
// (onConnected).
//
// A view owns its view model (by value or std::unique_ptr); the base knows
// nothing of it.
class PageView : public QWidget {
    Q_OBJECT
public:
    // Whether the header offers its ECU list while this view is shown.
    // Hidden: the view does not depend on the ECU and hides the list that a
    // view beside it in the same page may have shown.
    enum class EcuChoice { Offered, NotOffered, Hidden };

    PageView(IApplicationController* controller, PageHeaderView* header, QWidget* parent,
             EcuChoice ecuChoice = EcuChoice::Offered);
    ~PageView() override;

protected:
    virtual void createLayout() = 0;
    virtual void createConnections() = 0;
    // Reads what the view shows from the car or the bridge.
    virtual void load() = 0;
    // An ECU chosen in the header while the view is shown: loads again.
    virtual void ecuChanged();
    // Every ECU chosen in the header, whether the view is shown or not, just
    // before ecuChanged: for what a view keeps for one ECU only.
    virtual void ecuChosen() {}
    // The link is up: a view shown that offers the ECU choice and has not
    // loaded since the link came up loads now.
    virtual void onConnected();
    virtual void onDisconnected() {}

    // Whether the wiring is made (createLayout and createConnections ran).
    bool isReady() const { return m_ready; }
    // The manager hears of a lost link at once, the library a moment later:
    // a page asks both, so a late answer cannot switch its buttons back on.
    bool linkUp(bool libraryConnected) const;
    PageHeaderView* pageHeader() const { return m_header; }
    const std::shared_ptr<ConnectivityManager>& connectivity() const { return m_manager; }
    // The header's ECU list: closed while the view is busy or not connected.
    void setEcuChoiceEnabled(bool enabled);

    void showEvent(QShowEvent* event) override;

private:
    void wire();
    // Before each load the view starts of itself (wiring, showing, an ECU
    // chosen): notes whether the link was up for it.
    void noteLoad();

    PageHeaderView* m_header;
    std::shared_ptr<ConnectivityManager> m_manager;
    EcuChoice m_ecuChoice;
    bool m_ready = false;
    // The last load the view started of itself ran with the current link up
    // (the manager hears of the link after the library).
    bool m_loadedWithLink = false;
};

} // namespace torvane
