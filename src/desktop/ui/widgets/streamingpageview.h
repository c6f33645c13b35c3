#pragma once

#include "ui/widgets/pageview.h"

class QHideEvent;
class QPushButton;

namespace torvane {

// The life cycle of a page that streams values from the car while it is
// shown (the live table and the live graphs), on top of PageView's.
//
// Hiding the page ends the stream (stop) and empties what shows values
// (clearView); an ECU chosen in the header while shown empties it and loads
// again, and so does a vehicle that becomes current while shown (after a
// stop: the stream read the old profile's sensors); a connection made while
// shown loads (as on every page); a lost one ends the stream, turns the
// controls off (the view's updateState for an idle, unconnected page), closes
// the ECU list and empties the page.
//
// The view keeps its Start, Stop and Export buttons and hands them over once
// built (setStreamingButtons): their state follows busy and connected the
// same way on every such page (setButtonState), and Export stays off while a
// file is being written (exportStarted, exportFinished).
class StreamingPageView : public PageView {
    Q_OBJECT
public:
    StreamingPageView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~StreamingPageView() override;

protected:
    // The pace at which the live graphs redraw what was read since the last
    // redraw (20 times a second).
    static constexpr int kRedrawMs = 50;

    // Ends the stream (the view model's stop).
    virtual void stop() = 0;
    // Empties what shows the values.
    virtual void clearView() = 0;
    // The controls for a stream running or not, with the link up or not.
    virtual void updateState(bool busy, bool connected) = 0;
    // Whether the library holds a connection (the view model's answer).
    virtual bool libraryConnected() const = 0;
    // Whether there is something to export when idle: what is shown needs
    // the link by default.
    virtual bool exportable(bool connected) const { return connected; }

    void ecuChanged() override;
    void onDisconnected() override;
    void hideEvent(QHideEvent* event) override;

    // For the view model's vehicleChanged, connected queued: the profile may
    // become current a moment after the connection (its VIN is read then),
    // and its sensors are wanted at once, not at the next show.
    void vehicleChanged();

    void setStreamingButtons(QPushButton* start, QPushButton* stop, QPushButton* exportButton);
    // For the view model's busy: the controls follow the stream and the link.
    void setBusy(bool busy);
    // Records the state, then updateState.
    void applyState(bool busy, bool connected);
    // Start (when startable and idle), Stop (while busy and connected),
    // Export (when idle, exportable and not writing); the header's ECU list
    // closes while busy and opens when idle and connected.
    void setButtonState(bool busy, bool connected, bool startable);
    // Export stays off while a file is written; done, it comes back when the
    // page is idle and has something to export.
    void exportStarted();
    void exportFinished();
    bool isExporting() const { return m_exporting; }

    using PageView::linkUp;
    bool linkUp() const { return linkUp(libraryConnected()); }

    // The last busy state reported: values arriving while idle are stale.
    bool m_busy = false;

private:
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    // A file is being written on the pool.
    bool m_exporting = false;
};

} // namespace torvane
