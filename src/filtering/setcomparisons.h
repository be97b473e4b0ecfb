#pragma once

#include "text/decimal.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

// The two comparisons that keep a set of a column's cells rather than those beside one
// value: "Is One Of" (the cell is one of a list of texts) and "In Band" (the cell's
// amount lies in [from, to)). The summaries drill back through them; the extended
// filter dialog does not offer them.
namespace tabulo::filtering {

// The values of an "Is One Of" entry as its value 1: joined by line feeds, and inside a
// value a line feed or a "\" written after a "\", as the stack writes its fields. A
// list of one empty value is the empty text.
QString joinListValues(const QStringList &values);
QStringList splitListValues(QStringView text);

// A cell's text without the ASCII white space around it.
QByteArrayView trimmedCell(QByteArrayView cell);

// The text a cell is compared by in a list: trimmed of white space and in upper case,
// byte by byte for an ASCII cell, as the Equal comparison compares texts. Written to
// out in UTF-8.
void listKey(QByteArrayView cell, std::string &out);
QString listKey(QStringView text);

// Whether a cell is one of the values of a list (value 1 of the entry, already in upper
// case). One set serves every part of a scan; each part makes its own copy of this.
class ListCells final
{
public:
    explicit ListCells(QStringView joinedValues);
    bool passes(QByteArrayView cell);

private:
    std::shared_ptr<const std::unordered_set<std::string>> m_keys;
    std::string m_scratch;
};

// Whether a cell's amount lies in [from, to); an empty bound is open. A bound that is
// not empty and reads as no amount keeps no cell; a cell with no amount is in no band.
class BandCells final
{
public:
    BandCells(QStringView from, QStringView to);
    bool passes(QByteArrayView cell) const;

private:
    text::AmountReader m_reader;
    bool m_valid = true; // before the bounds, whose reading clears it
    std::optional<text::Amount> m_from;
    std::optional<text::Amount> m_to;
};

// The caption pieces, after the column's heading: " is one of ACME, BETA and 3 more",
// " from 100.00 to under 200.00" (" under 200.00", " from 100.00" for an open band).
QString listCaption(QStringView joinedValues);
QString bandCaption(QStringView from, QStringView to);

} // namespace tabulo::filtering
