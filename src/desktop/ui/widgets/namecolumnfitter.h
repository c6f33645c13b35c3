#pragma once

#include <QObject>

class QTreeView;

namespace torvane {

// Keeps the first column of a tree (the names of its rows, every row open
// to view) whole: the other columns fit their contents while the room
// allows, and the first column stretches over what is left. With less room
// they give way instead of the names: they share what the names leave, the
// narrower keeping their whole contents and the widest cut down, never
// below the room of its header's title (their cells then cut their texts).
// With less room than their titles need, they share what the names leave in
// the measure of their titles, which are then cut too. The fitter is the
// tree's child and follows its resizes and its font; the tree's owner calls
// fit() once it has filled the rows and their cell widgets.
class NameColumnFitter : public QObject {
    Q_OBJECT
public:
    explicit NameColumnFitter(QTreeView* tree);
    ~NameColumnFitter() override;

    // Fits the columns to the tree's present width and contents.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The room the widest name needs, drawn whole beside its branch marks.
    int namesWidth() const;

    QTreeView* m_tree;
};

} // namespace torvane
