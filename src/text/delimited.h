#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A streaming reader of comma-separated text. Fields are separated by commas and
// records by line feeds (a carriage return before the line feed is dropped). A field
// that starts with a double quote runs to the closing quote and may hold commas and
// line breaks; a doubled quote inside it is one quote. A quote inside an unquoted
// field is an ordinary character.
namespace tabulo::text {

class DelimitedSink
{
public:
    virtual ~DelimitedSink() = default;
    virtual void field(QByteArrayView text) = 0;
    virtual void endRecord() = 0;
};

class DelimitedParser final
{
public:
    // With transcode set, every field is handed over converted from Windows-1252 to
    // UTF-8; otherwise fields are handed over as read and the parser notes whether
    // they were all valid UTF-8.
    DelimitedParser(DelimitedSink &sink, bool transcode) : m_sink(sink), m_transcode(transcode) {}

    void feed(QByteArrayView chunk);
    // Ends the last record when the input does not end with a line break.
    void finish();
    bool sawInvalidUtf8() const { return m_invalidUtf8; }
    // Whether the reader stands between two records.
    bool clean() const { return m_state == State::FieldStart && !m_recordOpen; }
    long long records() const { return m_records; }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    void emitField(QByteArrayView text, bool maybeHigh);
    void endRecord();

    DelimitedSink &m_sink;
    bool m_transcode;
    bool m_invalidUtf8 = false;
    State m_state = State::FieldStart;
    bool m_recordOpen = false;
    QByteArray m_field; // a field that spans chunks or holds quotes
    QByteArray m_converted;
    long long m_records = 0;
};

} // namespace tabulo::text
