/*
 * Turns the text values of the two filter comparisons into tests on UTF-8 cells and into caption
 * pieces. A list is split, and its values go through listKey into a set; a tested cell goes
 * through the same listKey, so both sides are folded alike. A band reads its bounds once, when
 * BandCells is built, and then compares the amount of a cell with them.
 */
#include "filtering/setcomparisons.h"

#include "text/ascii.h"

namespace tabulo::filtering {

namespace {

constexpr QChar kLineFeed = QLatin1Char('\n');
constexpr QChar kEscape = QLatin1Char('\\');

bool isAsciiSpace(char c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    // Bytes of 0x80 and above fall outside it whether char is signed or not.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text an amount bound shows in a caption; an unreadable bound as it stands.
QString boundText(QStringView bound)
{
    text::Amount amount;
    if (text::readAmount(bound, &amount) == text::AmountRead::Number)
        return text::formatAmount(amount);
    return bound.toString();
}

// Returns no amount both for an empty bound and for an unreadable one; only the unreadable one
// clears valid, which is how BandCells tells an open end from a band that keeps nothing.
std::optional<text::Amount> readBound(QStringView bound, bool &valid)
{
    if (bound.trimmed().isEmpty())
        return std::nullopt;
    text::Amount amount;
    if (text::readAmount(bound.trimmed(), &amount) != text::AmountRead::Number) {
        valid = false;
        return std::nullopt;
    }
    return amount;
}

} // namespace

QString joinListValues(const QStringList &values)
{
    QString out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += kLineFeed;
        for (const QChar c : values[i]) {
            // The escape character is escaped as well, or splitListValues would swallow it: the
            // value A\B is written as A\\B and reads back as A\B.
            if (c == kLineFeed || c == kEscape)
                out += kEscape;
            out += c;
        }
    }
    return out;
}

QStringList splitListValues(QStringView text)
{
    // Starting with one empty value means the list is never empty, which listCaption relies on
    // when it shows value 0.
    QStringList values{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A "\" at the very end has nothing to escape and is kept as a plain character.
        if (c == kEscape && i + 1 < text.size())
            values.back() += text[++i];
        else if (c == kLineFeed)
            values.append(QString());
        else
            values.back() += c;
    }
    return values;
}

QByteArrayView trimmedCell(QByteArrayView cell)
{
    qsizetype begin = 0;
    qsizetype end = cell.size();
    while (begin < end && isAsciiSpace(cell[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(cell[end - 1]))
        --end;
    return cell.sliced(begin, end - begin);
}

void listKey(QByteArrayView cell, std::string &out)
{
    if (!text::isAscii(cell)) {
        out = QString::fromUtf8(cell).trimmed().toUpper().toStdString();
        return;
    }
    const QByteArrayView trimmed = trimmedCell(cell);
    out.assign(trimmed.data(), std::size_t(trimmed.size()));
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
}

QString listKey(QStringView text)
{
    std::string key;
    const QByteArray utf8 = text.toUtf8();
    listKey(QByteArrayView(utf8), key);
    return QString::fromStdString(key);
}

ListCells::ListCells(QStringView joinedValues)
{
    auto keys = std::make_shared<std::unordered_set<std::string>>();
    std::string key;
    for (const QString &value : splitListValues(joinedValues)) {
        const QByteArray utf8 = value.toUtf8();
        listKey(QByteArrayView(utf8), key);
        keys->insert(key);
    }
    m_keys = std::move(keys);
}

bool ListCells::passes(QByteArrayView cell)
{
    // The key is built in the member buffer to reuse its memory, so one object must not serve two
    // threads at once; copies share only the constant set.
    listKey(cell, m_scratch);
    return m_keys->contains(m_scratch);
}

BandCells::BandCells(QStringView from, QStringView to)
    : m_from(readBound(from, m_valid)), m_to(readBound(to, m_valid))
{
}

bool BandCells::passes(QByteArrayView cell) const
{
    if (!m_valid)
        return false;
    text::Amount amount;
    if (m_reader.read(cell, &amount) != text::AmountRead::Number)
        return false;
    // With bounds 100 and 200, a cell of 100.00 passes and one of 200.00 does not, so adjoining
    // bands never share a cell.
    return (!m_from || text::compareAmounts(amount, *m_from) >= 0) &&
           (!m_to || text::compareAmounts(amount, *m_to) < 0);
}

QString listCaption(QStringView joinedValues)
{
    const QStringList values = splitListValues(joinedValues);
    const auto shown = [&](qsizetype i) {
        return values[i].isEmpty() ? QStringLiteral("Null") : values[i];
    };
    QString piece = QStringLiteral(" is one of ") + shown(0);
    if (values.size() == 2)
        piece += QStringLiteral(" and ") + shown(1);
    else if (values.size() > 2)
        piece +=
            QStringLiteral(", ") + shown(1) + QStringLiteral(" and %1 more").arg(values.size() - 2);
    return piece;
}

QString bandCaption(QStringView from, QStringView to)
{
    const bool hasFrom = !from.trimmed().isEmpty();
    const bool hasTo = !to.trimmed().isEmpty();
    QString piece;
    if (hasFrom)
        piece += QStringLiteral(" from ") + boundText(from.trimmed());
    if (hasTo)
        piece += (hasFrom ? QStringLiteral(" to under ") : QStringLiteral(" under ")) +
                 boundText(to.trimmed());
    return piece;
}

} // namespace tabulo::filtering
