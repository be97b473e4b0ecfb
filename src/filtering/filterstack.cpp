/*
 * Writes sort and filter steps as single texts and reads them back, holding them on a stack. A
 * push serialises the working entry; reading or popping parses the slot's text again and then puts
 * the column key back from beside it. The slot list starts with a placeholder and is never emptied
 * below it, which is what the index checks and the entry count rely on.
 */
#include "filtering/filterstack.h"

namespace tabulo::filtering {

namespace {

constexpr QChar kSeparator = QLatin1Char('|');
constexpr QChar kEscape = QLatin1Char('\\');

// A value A|B goes out as A\|B, so the reader does not take its bar for the end of the field.
void appendField(QString &out, QStringView field)
{
    if (!field.contains(kSeparator) && !field.contains(kEscape)) {
        out += field;
        return;
    }
    for (const QChar c : field) {
        if (c == kSeparator || c == kEscape)
            out += kEscape;
        out += c;
    }
}

} // namespace

const QStringList &Comparison::all()
{
    static const QStringList list{Equal,           NotEqual,    LessThan,
                                  LessThanOrEqual, GreaterThan, GreaterThanOrEqual,
                                  Between,         IsNull,      IsNotNull};
    return list;
}

QString FilterEntry::toText() const
{
    QString out;
    out.reserve(8 + value1.size() + value2.size() + comparison.size());
    appendField(out, QStringView(&sortCode, 1));
    out += kSeparator;
    out += QString::number(filterColumn);
    out += kSeparator;
    appendField(out, value1);
    out += kSeparator;
    appendField(out, value2);
    out += kSeparator;
    appendField(out, comparison);
    return out;
}

FilterEntry FilterEntry::fromText(QStringView text)
{
    QString parts[5];
    int part = 0;
    // Stops at the fifth unescaped separator, so surplus fields are ignored and the part index
    // stays inside the array. A backslash that ends the text has nothing to escape and is kept as
    // a plain character.
    for (qsizetype i = 0; i < text.size() && part < 5; ++i) {
        const QChar c = text[i];
        if (c == kEscape && i + 1 < text.size()) {
            parts[part] += text[++i];
        } else if (c == kSeparator) {
            ++part;
        } else {
            parts[part] += c;
        }
    }
    FilterEntry entry;
    entry.setSortCode(parts[0]);
    bool ok = false;
    const int column = parts[1].trimmed().toInt(&ok);
    // A column that is no number or does not fit 16 bits, such as 40000, becomes 0 instead of
    // wrapping round.
    entry.filterColumn =
        std::int16_t(ok && column >= INT16_MIN && column <= INT16_MAX ? column : 0);
    entry.value1 = parts[2];
    entry.value2 = parts[3];
    entry.comparison = parts[4];
    return entry;
}

void FilterStack::clear()
{
    m_slots = {Slot{}};
}

void FilterStack::resetFilterStack(const QString &baseColumnKey)
{
    clear();
    currentFilter = FilterEntry{};
    currentFilter.setSortCode(u"A");
    currentFilter.filterColumn = 2;
    currentFilter.columnKey = baseColumnKey;
    pushFilter();
}

void FilterStack::pushFilter()
{
    m_slots.push_back(Slot{currentFilter.toText(), currentFilter.columnKey});
}

void FilterStack::readFilter(int index)
{
    if (index < 1 || index > entryCount())
        return;
    currentFilter = entry(index);
}

FilterEntry FilterStack::entry(int index) const
{
    if (index < 1 || index > entryCount())
        return {};
    const Slot &slot = m_slots[std::size_t(index)];
    FilterEntry read = FilterEntry::fromText(slot.text);
    read.columnKey = slot.columnKey;
    return read;
}

void FilterStack::popFilter()
{
    if (entryCount() < 1)
        return;
    // Read before the slot goes: afterwards entryCount() would already point at the entry below.
    readFilter(entryCount());
    m_slots.pop_back();
}

void FilterStack::truncateToBase()
{
    // Only ever shrinks: resizing a shorter stack would add an empty slot that counts as an entry.
    if (m_slots.size() > 2)
        m_slots.resize(2);
}

QString FilterStack::entryText(int index) const
{
    return index >= 0 && index <= entryCount() ? m_slots[std::size_t(index)].text : QString();
}

} // namespace tabulo::filtering
