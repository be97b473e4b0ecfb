// Arbitrary bytes through the text codec: the UTF-8 check must agree with Qt's
// decoder, Windows-1252 conversion must give valid UTF-8, and a text that fits
// Windows-1252 must come back byte for byte.
#include "fuzzcheck.h"
#include "text/textcodec.h"

using namespace tabulo;
using namespace tabulo::text;

namespace {

QString show(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

bool hasUnassigned(QByteArrayView bytes)
{
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Valid UTF-8 is exactly what Qt decodes and encodes back unchanged.
    const QString asUtf8 = QString::fromUtf8(bytes);
    // (Qt's decoder drops a leading byte order mark.)
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const bool roundTrips = (bom ? "\xEF\xBB\xBF" + asUtf8.toUtf8() : asUtf8.toUtf8()) == bytes;
    FUZZ_CHECK(
        isValidUtf8(bytes) == roundTrips,
        QStringLiteral("isValidUtf8 says %1 for %2").arg(isValidUtf8(bytes)).arg(show(bytes)));

    const QByteArray converted = cp1252ToUtf8(bytes);
    FUZZ_CHECK(isValidUtf8(converted), show(bytes));
    QByteArray appended = "x";
    appendCp1252AsUtf8(appended, bytes);
    FUZZ_CHECK(appended == "x" + converted, show(bytes));

    const QString decoded = decode(bytes);
    FUZZ_CHECK(decoded == (isValidUtf8(bytes) ? asUtf8 : QString::fromUtf8(converted)),
               show(bytes));

    // Read as Windows-1252 and written back.
    const QString asCp1252 = QString::fromUtf8(converted);
    if (!hasUnassigned(bytes)) {
        FUZZ_CHECK(fitsCp1252(asCp1252), show(bytes));
        FUZZ_CHECK(toCp1252(asCp1252) == bytes, show(bytes));
    }
    // Any text: when it fits, the bytes read back as the same text.
    if (fitsCp1252(asUtf8))
        FUZZ_CHECK(QString::fromUtf8(cp1252ToUtf8(toCp1252(asUtf8))) == asUtf8, show(bytes));
    return 0;
}
