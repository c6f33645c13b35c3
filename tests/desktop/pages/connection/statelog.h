/*
 * Subscribes to a view model's state signal and turns each state object into a flat entry at the
 * end of one vector, which the queries read. Tests process events until ended() holds, then
 * compare the texts, progress values or raw entries. The log must stay alive and in place while
 * states can still arrive.
 */
#pragma once

#include <QString>
#include <QTime>

#include <memory>
#include <vector>

#include "pages/connection/connectionstatusviewmodel.h"

namespace torvane::test {

// The states a connection status view model emitted, in order, flattened.
class StateLog {
public:
    enum Kind { Connecting, Tick, Line, Idle };
    struct Entry {
        Kind kind = Connecting;
        // Stays -1 for the other kinds, which keeps "no progress" apart from a real 0.
        int progress = -1;      // Tick and Line
        QString text;           // Line
        QTime time;             // Line
        bool connected = false; // Idle
    };

    explicit StateLog(ConnectionStatusViewModel* viewModel)
    {
        // With the view model as context, the connection ends with it and not with the log, whose
        // address the lambda holds.
        QObject::connect(viewModel, &ConnectionStatusViewModel::stateChanged, viewModel,
                         [this](const std::shared_ptr<ConnectionStatusViewModel::ViewState>& state) { add(state); });
    }

    const std::vector<Entry>& entries() const { return m_entries; }
    // The lines, in order, as "progress text".
    std::vector<Entry> lines() const
    {
        std::vector<Entry> out;
        for (const auto& entry : m_entries) {
            if (entry.kind == Line)
                out.push_back(entry);
        }
        return out;
    }
    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        for (const auto& entry : lines())
            out.push_back(entry.text);
        return out;
    }
    // Looks at the last entry alone, so a state after Idle makes it false again, as does clear().
    bool ended() const { return !m_entries.empty() && m_entries.back().kind == Idle; }
    void clear() { m_entries.clear(); }

private:
    void add(const std::shared_ptr<ConnectionStatusViewModel::ViewState>& state)
    {
        using VM = ConnectionStatusViewModel;
        // A state of none of the three types is still logged, with these defaults.
        Entry entry;
        if (dynamic_cast<const VM::Connecting*>(state.get())) {
            entry.kind = Connecting;
        } else if (const auto* updated = dynamic_cast<const VM::Updated*>(state.get())) {
            // An update without an item only moves the progress, which makes it a Tick.
            entry.kind = updated->item ? Line : Tick;
            entry.progress = updated->progress;
            if (updated->item) {
                entry.text = updated->item->text;
                entry.time = updated->item->time;
            }
        } else if (const auto* idle = dynamic_cast<const VM::Idle*>(state.get())) {
            entry.kind = Idle;
            entry.connected = idle->connected;
        }
        m_entries.push_back(entry);
    }

    std::vector<Entry> m_entries;
};

} // namespace torvane::test
