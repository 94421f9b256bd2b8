/*
 * Converts file names from bytes to QString and back. Decoding takes one valid UTF-8 sequence at a
 * time and maps each byte outside one to a lone low surrogate; encoding turns those surrogates
 * back into the byte and writes the rest as UTF-8. Both directions depend on the same range,
 * U+DC80 to U+DCFF.
 */
#include "ui/LocalPath.h"

namespace {

// Length of the valid UTF-8 sequence at `i` and its code point; 0 when the byte starts none.
int ValidSequence(const QByteArray& bytes, qsizetype i, char32_t& code) {
    // char may be signed; unsigned values keep the code point built below free of sign extension.
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3, then 3 * 64 + 0x29 gives
        // 0xE9.
        code = (code << 6) | (at(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are not valid UTF-8.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

QString PathFromLocal(const QByteArray& bytes) {
    QString path;
    path.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = ValidSequence(bytes, i, code);
        if (length == 0) {
            // Bytes below 0x80 are valid by themselves, so only 0x80 to 0xFF arrive here: a stray
            // 0xE9 becomes U+DCE9.
            path += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        path += QString::fromUcs4(&code, 1);
        i += length;
    }
    return path;
}

QByteArray LocalFromPath(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // The low half of a proper surrogate pair is not seen here, since its high half consumes
        // it below.
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes += static_cast<char>(unit - 0xDC00); // a byte that came in as it was
            continue;
        }
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(unit, path[++i].unicode());
        bytes += QString::fromUcs4(&code, 1).toUtf8();
    }
    return bytes;
}
