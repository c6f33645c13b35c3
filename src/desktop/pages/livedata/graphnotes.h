#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace torvane {

class ConnectivityManager;
class SilentAdapterNote;

// The strip over a live graph for its notes: the hint while nothing is
// plotted (connect, or choose what to plot) and the adapter's note while the
// values are not current, which has the say when both have something to
// tell. They take turns in one place that keeps its height when they go, so
// the graph under it stays where a click was aimed. The strip has the
// graph's background: with no note it reads as the graph's margin, not as a
// notice that lost its text.
class GraphNotes : public QWidget {
    Q_OBJECT
public:
    GraphNotes(std::shared_ptr<ConnectivityManager> manager, QWidget* parent);
    ~GraphNotes() override;

    // The hint to show; an empty one hides it (its room stays).
    void setHint(const QString& hint);
    QLabel* hint() const { return m_hint; }
    SilentAdapterNote* adapterNote() const { return m_note; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHint();

    QLabel* m_hint;
    SilentAdapterNote* m_note;
    QString m_hintText;
};

} // namespace torvane
