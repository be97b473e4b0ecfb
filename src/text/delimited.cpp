/*
 * Splits a stream of bytes into fields and records with a state machine that can stop at any byte
 * and go on in the next chunk. A field that lies whole and unquoted in one chunk reaches the sink
 * as a view of that chunk, while quoted or split fields are first gathered in m_field. The views
 * point into the chunk or into reused buffers, so a sink that keeps a field has to copy it. After
 * the last feed, finish hands over a record that has no line feed.
 */
#include "text/delimited.h"

#include "text/ascii.h"
#include "text/textcodec.h"

#include <cstdint>
#include <cstring>

namespace tabulo::text {
namespace {

// Times a character, this gives eight copies of it; XOR with those turns matching bytes into zero.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Marks the top bit of zero bytes. A borrow can also mark a 0x01 byte above a zero one, so only
// the lowest mark is certain, and scanUnquoted uses no other.
constexpr std::uint64_t zeroBytes(std::uint64_t v)
{
    return (v - kOnes) & ~v & kHighs;
}

// The first comma or line feed from p on (end when there is none), eight bytes at a
// time; *high is set when a byte of 0x80 or more may lie before it.
const char *scanUnquoted(const char *p, const char *end, bool *high)
{
    std::uint64_t seen = 0;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t hits = zeroBytes(w ^ (kOnes * ',')) | zeroBytes(w ^ (kOnes * '\n'));
        if (hits) {
            // The lowest mark is the first byte in memory on a little-endian machine. A comma at
            // byte 3 sets bit 31, and 31 / 8 is 3; the mask below then keeps the top bits of bytes
            // 0 to 2. At 0 the shift would be by 64, which is undefined.
            const int at = __builtin_ctzll(hits) / 8;
            if (at > 0)
                seen |= w & (kHighs >> (8 * (8 - at)));
            *high = seen != 0;
            return p + at;
        }
        seen |= w & kHighs;
        p += 8;
    }
    while (p < end && *p != ',' && *p != '\n') {
        seen |= static_cast<unsigned char>(*p) & 0x80;
        ++p;
    }
    *high = seen != 0;
    return p;
}

} // namespace

void DelimitedParser::emitField(QByteArrayView text, bool maybeHigh)
{
    // Plain ASCII is the same in both encodings and needs neither conversion nor check.
    if (!maybeHigh || isAscii(text)) {
        m_sink.field(text);
        return;
    }
    if (m_transcode) {
        m_converted.clear();
        text::appendCp1252AsUtf8(m_converted, text);
        m_sink.field(m_converted);
        return;
    }
    if (!m_invalidUtf8 && !text::isValidUtf8(text))
        m_invalidUtf8 = true;
    m_sink.field(text);
}

void DelimitedParser::endRecord()
{
    m_sink.endRecord();
    m_recordOpen = false;
    ++m_records;
}

void DelimitedParser::feed(QByteArrayView chunk)
{
    const char *p = chunk.data();
    const char *const end = p + chunk.size();
    while (p < end) {
        switch (m_state) {
        case State::FieldStart:
            // Stays set after a comma, which is how finish knows that "a," still owes an empty
            // field.
            m_recordOpen = true;
            if (*p == '"') {
                m_state = State::Quoted;
                ++p;
                break;
            }
            m_state = State::Unquoted;
            [[fallthrough]];
        case State::Unquoted: {
            bool high = false;
            const char *q = scanUnquoted(p, end, &high);
            if (q == end) {
                // What the scan found out about high bytes is lost here, so a gathered field is
                // later passed on with high set.
                m_field.append(p, q - p);
                p = q;
                break;
            }
            QByteArrayView text;
            const bool spanned = !m_field.isEmpty();
            if (!spanned) {
                text = QByteArrayView(p, q - p);
            } else {
                m_field.append(p, q - p);
                text = m_field;
                high = true;
            }
            const bool lineEnd = *q == '\n';
            // Looking at the gathered text also finds a carriage return that ended the previous
            // chunk.
            if (lineEnd && !text.isEmpty() && text.back() == '\r')
                text.chop(1);
            // text may be a view of m_field, so the field goes out before the buffer is cleared.
            emitField(text, high);
            if (spanned)
                m_field.clear();
            m_state = State::FieldStart;
            if (lineEnd)
                endRecord();
            p = q + 1;
            break;
        }
        case State::Quoted: {
            const auto *q = static_cast<const char *>(std::memchr(p, '"', std::size_t(end - p)));
            if (!q) {
                m_field.append(p, end - p);
                p = end;
                break;
            }
            m_field.append(p, q - p);
            m_state = State::QuoteInQuoted;
            p = q + 1;
            break;
        }
        // A state of its own, because the byte that tells a doubled quote from a closing one may
        // come in the next chunk.
        case State::QuoteInQuoted:
            if (*p == '"') {
                m_field.append('"');
                m_state = State::Quoted;
                ++p;
            } else {
                // After the closing quote the field runs on, unquoted, to its end.
                m_state = State::Unquoted;
                // With text gathered, p stays on this byte and the next pass reads it as unquoted:
                // "ab"c gives abc.
                if (m_field.isEmpty()) {
                    // An empty quoted field: what follows is handled as an unquoted field.
                    const bool lineEnd = *p == '\n';
                    if (*p == ',' || lineEnd) {
                        emitField(QByteArrayView(), false);
                        m_state = State::FieldStart;
                        if (lineEnd)
                            endRecord();
                        ++p;
                    }
                }
            }
            break;
        }
    }
}

void DelimitedParser::finish()
{
    if (!m_recordOpen)
        return;
    if (m_state == State::FieldStart) {
        emitField(QByteArrayView(), false);
    } else {
        QByteArrayView text = m_field;
        // A carriage return is dropped only outside quotes; in a field whose closing quote never
        // came it is content.
        if (m_state == State::Unquoted && !text.isEmpty() && text.back() == '\r')
            text.chop(1);
        emitField(text, true);
        m_field.clear();
    }
    m_state = State::FieldStart;
    endRecord();
}

} // namespace tabulo::text
