#include "gridmodel.h"
#include "gridmodel_p.h"
#include "text/ascii.h"
#include "text/parallel.h"
#include "text/values.h"

#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace tabulo {

// Pixel advances of the ASCII characters in one font, for measuring texts quickly.
struct GridModel::Advances
{
    int ascii[128] = {};
    int maxAdvance = 1;
    int minAdvance = 1; // of the printable characters that take room
    int lineHeight = 13;
    QFont font;

    explicit Advances(const QFont &f) : font(f)
    {
        const QFontMetrics metrics(f);
        int narrowest = std::numeric_limits<int>::max();
        for (int i = 32; i < 128; ++i) {
            ascii[i] = metrics.horizontalAdvance(QChar(i));
            maxAdvance = std::max(maxAdvance, ascii[i]);
            if (i < 127 && ascii[i] > 0)
                narrowest = std::min(narrowest, ascii[i]);
        }
        minAdvance = narrowest == std::numeric_limits<int>::max() ? 1 : narrowest;
        lineHeight = metrics.height();
    }

    int width(QByteArrayView text) const
    {
        int w = 0;
        for (char ch : text) {
            const auto b = static_cast<unsigned char>(ch);
            if (b >= 0x80)
                return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(text));
            w += ascii[b];
        }
        return w;
    }
    int width(const QString &text) const { return QFontMetrics(font).horizontalAdvance(text); }
};

// ---------------------------------------------------------------- fitting

bool GridModel::isMergedHeading(int row, int col) const
{
    if (!m_mergeHeaderCells || row >= FixedRowCount() || !MergeRowCells(row))
        return false;
    const QByteArrayView text = textUtf8(row, col);
    if (text.isEmpty())
        return false;
    return (col > 0 && textUtf8(row, col - 1) == text) ||
           (col + 1 < m_cols && textUtf8(row, col + 1) == text);
}

void GridModel::FitToContents(int col1, int col2)
{
    if (col1 > col2)
        std::swap(col1, col2);
    col1 = std::max(col1, 0);
    col2 = std::min(col2, m_cols - 1);
    if (col1 > col2)
        return;
    if (m_fitMode == FitMode::Widths)
        fitWidths(col1, col2);
    else
        fitHeights(col1, col2);
    touchGeometry();
}

namespace {

QFont lookFont(const QFont &base, const CellLook &look)
{
    QFont font = base;
    if (look.fontSize > 0.f)
        font.setPointSizeF(double(look.fontSize));
    font.setBold(look.bold);
    return font;
}

// The number of digits before the decimal point of a number's magnitude.
int integerDigits(double value)
{
    value = std::fabs(value);
    int digits = 1;
    while (value >= 10.0 && digits < 400) {
        value /= 10.0;
        ++digits;
    }
    return digits;
}

} // namespace

// What one column's scan found: the widest plain text measured, and what is left to
// measure with the font itself (texts beyond ASCII, cells with a look of their own, and
// one formatted number of each width).
struct GridModel::ColumnFit
{
    int best = 0;
    std::vector<int> exactRows;
    double widestPositive = 0, widestNegative = 0;
    int positiveDigits = 0, negativeDigits = 0;

    // Takes in what the scan of the rows after this one's found: the result is that of
    // one scan over both.
    void append(ColumnFit &&later)
    {
        best = std::max(best, later.best);
        exactRows.insert(exactRows.end(), later.exactRows.begin(), later.exactRows.end());
        if (later.positiveDigits > positiveDigits) {
            positiveDigits = later.positiveDigits;
            widestPositive = later.widestPositive;
        }
        if (later.negativeDigits > negativeDigits) {
            negativeDigits = later.negativeDigits;
            widestNegative = later.widestNegative;
        }
    }
};

// Scans rows of one column with the ASCII advance tables only, so that columns and
// their parts can be scanned side by side; what needs the font itself is left in
// exactRows.
GridModel::ColumnFit GridModel::scanColumnWidth(int c, int row1, int row2, const Advances &plain,
                                                const Advances &boldAdvances) const
{
    const int fixedRows = FixedRowCount();
    ColumnFit fit;
    const ColInfo &info = m_colInfo[c];
    const bool numeric = info.dataType == text::DataType::Numeric && !info.format.isEmpty();
    const bool dated = info.dataType == text::DataType::Date && !info.format.isEmpty();
    QHash<qint64, bool> datesSeen;
    for (int r = row1; r < row2; ++r) {
        const QByteArrayView text = textUtf8(r, c);
        if (text.isEmpty() || isMergedHeading(r, c))
            continue;
        const CellLook &look = m_lookTable[lookIndex(r, c)];
        if (look.fontSize > 0.f) {
            fit.exactRows.push_back(r);
            continue;
        }
        const Advances &adv = look.bold ? boldAdvances : plain;
        if (r >= fixedRows && look.bold && (numeric || dated)) {
            // Bold figures (totals, formula rows) are measured as shown.
            const QByteArray shown =
                text::displayText(QString::fromUtf8(text), info.dataType, info.format).toUtf8();
            if (text::isAscii(shown))
                fit.best = std::max(fit.best, adv.width(QByteArrayView(shown)));
            else
                fit.exactRows.push_back(r);
            continue;
        }
        if (r >= fixedRows && !look.bold) {
            if (numeric) {
                if (const auto v = text::readNumber(text)) {
                    // Formatted numbers are as wide as their sign and integer digits make
                    // them: one of each width is formatted and measured afterwards.
                    const int digits = integerDigits(*v);
                    if (*v < 0 && digits > fit.negativeDigits) {
                        fit.negativeDigits = digits;
                        fit.widestNegative = *v;
                    } else if (*v >= 0 && digits > fit.positiveDigits) {
                        fit.positiveDigits = digits;
                        fit.widestPositive = *v;
                    }
                    continue;
                }
            } else if (dated) {
                if (const auto d = text::readDate(text)) {
                    if (!datesSeen.contains(d->toJulianDay())) {
                        datesSeen.insert(d->toJulianDay(), true);
                        const QByteArray shown = text::formatDate(*d, info.format).toUtf8();
                        if (text::isAscii(shown))
                            fit.best = std::max(fit.best, adv.width(QByteArrayView(shown)));
                        else
                            fit.exactRows.push_back(r);
                    }
                    continue;
                }
            }
        }
        if (int(text.size()) * adv.maxAdvance <= fit.best)
            continue;
        if (!text::isAscii(text)) {
            fit.exactRows.push_back(r);
            continue;
        }
        fit.best = std::max(fit.best, adv.width(text));
    }
    return fit;
}

void GridModel::fitWidths(int col1, int col2)
{
    const Advances plain(m_font);
    QFont boldFont = m_font;
    boldFont.setBold(true);
    const Advances boldAdvances(boldFont);
    const int fixedRows = FixedRowCount();

    const int columns = col2 - col1 + 1;
    std::vector<ColumnFit> fits(static_cast<std::size_t>(columns));
    if (std::size_t(m_rows) * std::size_t(columns) > 200'000 && text::workerCount() > 1) {
        // Each column in slices of rows, so that a long column does not keep the other
        // threads waiting; columns differ in cost, so each thread takes the next slice
        // not yet taken, and the slices of a column are joined in row order.
        const int slices = std::clamp(m_rows / 65536, 1, 8);
        std::vector<ColumnFit> parts(std::size_t(columns) * std::size_t(slices));
        std::atomic<int> next{0};
        text::inThreads(std::min(parts.size(), text::workerCount()), [&](std::size_t) {
            for (int k = next++; k < int(parts.size()); k = next++) {
                const int slice = k % slices;
                parts[std::size_t(k)] = scanColumnWidth(
                    col1 + k / slices, int(qint64(m_rows) * slice / slices),
                    int(qint64(m_rows) * (slice + 1) / slices), plain, boldAdvances);
            }
        });
        for (int k = 0; k < columns; ++k) {
            ColumnFit &fit = fits[std::size_t(k)];
            for (int slice = 0; slice < slices; ++slice)
                fit.append(std::move(parts[std::size_t(k) * slices + slice]));
        }
    } else {
        for (int k = 0; k < columns; ++k)
            fits[std::size_t(k)] = scanColumnWidth(col1 + k, 0, m_rows, plain, boldAdvances);
    }

    for (int k = 0; k < columns; ++k) {
        const int c = col1 + k;
        ColumnFit &fit = fits[std::size_t(k)];
        const ColInfo &info = m_colInfo[c];
        for (std::size_t i = 0; i < fit.exactRows.size(); ++i) {
            const int r = fit.exactRows[i];
            if (i % 1024 == 1023)
                text::checkpoint();
            const CellLook &look = this->look(r, c);
            QString shown = TextMatrix(r, c);
            if (r >= fixedRows)
                shown = text::displayText(shown, info.dataType, info.format);
            fit.best =
                std::max(fit.best, QFontMetrics(lookFont(m_font, look)).horizontalAdvance(shown));
        }
        if (fit.positiveDigits > 0)
            fit.best = std::max(fit.best,
                                plain.width(text::formatNumber(fit.widestPositive, info.format)));
        if (fit.negativeDigits > 0)
            fit.best = std::max(fit.best,
                                plain.width(text::formatNumber(fit.widestNegative, info.format)));
        m_colInfo[c].width = int(std::lround((fit.best + kCellPaddingPx) * m_twipsPerPixel));
    }
}

namespace {

// A fitted row grows to at most this many lines of its text, however long the text.
constexpr int kMaxFitLines = 50;

// The first characters of a UTF-8 text, at most count of them, cut between characters.
QByteArrayView leadingCharacters(QByteArrayView text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    qsizetype seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count)
            return text.first(i);
    }
    return text;
}

} // namespace

void GridModel::fitHeights(int col1, int col2)
{
    const QFontMetrics metrics(m_font);
    const int defaultPx = metrics.height() + kRowPaddingPx;
    const Advances plain(m_font);
    // The narrowest character of every look, measured when a long text needs it.
    std::vector<int> narrowest(m_lookTable.size(), 0);
    narrowest[0] = plain.minAdvance;
    auto narrowestOf = [&](std::uint16_t lookId) {
        if (!narrowest[lookId])
            narrowest[lookId] = Advances(lookFont(m_font, m_lookTable[lookId])).minAdvance;
        return narrowest[lookId];
    };
    // The line height of every look, measured once.
    std::vector<int> lineHeights(m_lookTable.size());
    bool anyTaller = false;
    for (std::size_t i = 0; i < m_lookTable.size(); ++i) {
        lineHeights[i] =
            i == 0 ? metrics.height() : QFontMetrics(lookFont(m_font, m_lookTable[i])).height();
        anyTaller = anyTaller || lineHeights[i] > metrics.height();
    }
    if (!m_wrapText && !anyTaller) {
        m_rowHeights = {};
        return;
    }
    for (int r = 0; r < m_rows; ++r) {
        if (r % 1024 == 1023)
            text::checkpoint(double(r) / m_rows);
        int needPx = defaultPx;
        for (int c = col1; c <= col2; ++c) {
            const std::uint16_t lookId = lookIndex(r, c);
            const int lineHeight = lineHeights[lookId];
            if ((!m_wrapText && lineHeight <= metrics.height()) || m_colInfo[c].hidden)
                continue; // a hidden column's text is not seen, so it asks for no room
            const QByteArrayView text = textUtf8(r, c);
            if (text.isEmpty() || isMergedHeading(r, c))
                continue;
            int lines = 1;
            if (m_wrapText) {
                const int avail = std::max(1, colWidthPx(c) - kCellPaddingPx);
                // No more of a text is measured than can fill the greatest height: a line
                // holds at most as many characters as fit at the narrowest one's width
                // (one more for kerning), and the first characters of a text never take
                // more lines than the whole. A long text cut short that still takes fewer
                // lines (words wider than the column, long runs of spaces) is fitted to
                // the lines of its first part.
                const qsizetype perLine = avail / narrowestOf(lookId) + 2;
                const QByteArrayView measured = leadingCharacters(text, kMaxFitLines * perLine);
                const QFont font = lookId ? lookFont(m_font, m_lookTable[lookId]) : m_font;
                const int approx =
                    lookId ? QFontMetrics(font).horizontalAdvance(QString::fromUtf8(measured))
                           : plain.width(measured);
                if (approx > avail) {
                    QString shown = QString::fromUtf8(measured);
                    if (measured.size() == text.size())
                        shown =
                            text::displayText(shown, m_colInfo[c].dataType, m_colInfo[c].format);
                    const QRect bounds = QFontMetrics(font).boundingRect(
                        QRect(0, 0, avail, 1 << 20), Qt::TextWordWrap, shown);
                    lines = std::clamp((bounds.height() + lineHeight - 1) / lineHeight, 1,
                                       kMaxFitLines);
                }
            }
            needPx = std::max(needPx, lines * lineHeight + kRowPaddingPx);
        }
        const int twips = int(std::lround(needPx * m_twipsPerPixel));
        const std::int16_t height =
            (needPx == defaultPx) ? std::int16_t(-1) : std::int16_t(std::min(twips, 32767));
        if (height != -1 && m_rowHeights.empty())
            m_rowHeights.assign(std::size_t(m_rows), -1);
        if (!m_rowHeights.empty())
            m_rowHeights[std::size_t(r)] = height;
    }
}

} // namespace tabulo
