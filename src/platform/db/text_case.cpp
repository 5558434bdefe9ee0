#include "text_case.h"

#include <QChar>

namespace db {

namespace {

constexpr char32_t asciiLower(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The next character of a UTF-16 text, a surrogate pair read as one.
char32_t nextChar(QStringView s, qsizetype &i)
{
    const char16_t u = s[i++].unicode();
    if (QChar::isHighSurrogate(u) && i < s.size() && QChar::isLowSurrogate(s[i].unicode()))
        return QChar::surrogateToUcs4(u, s[i++].unicode());
    return u;
}

// The next character of a UTF-8 text. A byte that starts no valid sequence reads as
// a lone surrogate (0xDC00 + byte): no valid character has that value, so a damaged
// text never equals a sound one.
char32_t nextUtf8(const unsigned char *s, int n, int &i)
{
    const unsigned char lead = s[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    char32_t c = lead & (0x3F >> extra);
    bool valid = extra > 0 && i + extra < n;
    for (int k = 1; valid && k <= extra; ++k) {
        valid = (s[i + k] & 0xC0) == 0x80;
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no characters either.
    static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xDC00 + lead;
    }
    i += extra + 1;
    return c;
}

}

char32_t lowerLetter(char32_t c)
{
    if (c < 0x80)
        return asciiLower(c);
    // Capital I with dot above has no one-character lower case in Qt's tables (its
    // full mapping is "i" and a combining dot); the server's simple mapping gives "i".
    if (c == 0x130)
        return U'i';
    return QChar::toLower(c);
}

int compareText(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = lowerLetter(nextChar(a, i));
        const char32_t y = lowerLetter(nextChar(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

QString lowerText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = lowerLetter(nextChar(text, i));
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

namespace detail {

int compareUtf8Text(const char *a, int na, const char *b, int nb)
{
    const auto *p = reinterpret_cast<const unsigned char *>(a);
    const auto *q = reinterpret_cast<const unsigned char *>(b);
    int i = 0, j = 0;
    while (i < na && j < nb) {
        // Plain ASCII on both sides, the usual case, needs no decoding.
        if (p[i] < 0x80 && q[j] < 0x80) {
            const char32_t x = asciiLower(p[i++]), y = asciiLower(q[j++]);
            if (x != y)
                return x < y ? -1 : 1;
            continue;
        }
        const char32_t x = lowerLetter(nextUtf8(p, na, i));
        const char32_t y = lowerLetter(nextUtf8(q, nb, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < na)
        return 1;
    return j < nb ? -1 : 0;
}

void appendLoweredUtf8(std::u32string &out, const char *text, int n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i < n;)
        out += lowerLetter(nextUtf8(p, n, i));
}

}

}
