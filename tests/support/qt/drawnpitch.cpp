#include "drawnpitch.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cstdlib>

namespace torvane::test {

namespace {

// A pixel counts as ink when a channel stands this far from the background:
// the glyphs' faint anti-aliased edges are left out alike on every line.
constexpr int kInkContrast = 64;

struct InkLine {
    int left;
    int right;
};

bool isInk(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) > kInkContrast ||
           std::abs(qGreen(pixel) - qGreen(background)) > kInkContrast ||
           std::abs(qBlue(pixel) - qBlue(background)) > kInkContrast;
}

// The colour most pixels of the picture have.
QRgb background(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    return most;
}

// The lines of text in the picture: runs of pixel rows holding ink, each
// with the leftmost and the rightmost ink pixel of the run.
QList<InkLine> inkLines(const QImage& image)
{
    const QRgb paper = background(image);
    QList<InkLine> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (isInk(image.pixel(x, y), paper)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (right < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.append({left, right});
        InkLine& line = lines.last();
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
        inLine = true;
    }
    return lines;
}

} // namespace

std::optional<int> drawnPitchSpread(QPlainTextEdit* edit)
{
    const QString text = edit->toPlainText();
    edit->setPlainText(QStringLiteral("WIIIIIIIIIW\nWWWWWWWWWWW"));
    const QImage picture = edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    edit->setPlainText(text);
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    const QList<InkLine> lines = inkLines(picture);
    if (lines.size() != 2)
        return std::nullopt;
    return (lines[1].right - lines[1].left) - (lines[0].right - lines[0].left);
}

} // namespace torvane::test
