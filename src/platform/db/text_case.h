#pragma once

#include <QString>
#include <QStringView>
#include <string>

namespace db {

// Letter case as the back-ends see it, for every letter. Text columns compare
// by their lower-case form: PostgreSQL's citext lowers each character on its own
// through the server's locale (towlower of glibc under C.UTF-8, the simple Unicode
// mapping), and the SQLite file gets the same rule through the collation and the
// LIKE function registered on every connection. The program's own comparisons of
// stored values go through here too, so that it never calls two values the same
// that a key or a NOT IN tells apart, nor the other way round. Lowering is not case
// folding: "ς" and "σ", "µ" and "μ" stay different, as they do on the server.
char32_t lowerLetter(char32_t c);

// Compares by the lowered characters in code point order, which is how citext
// orders under the C.UTF-8 collation: negative, 0 or positive.
int compareText(QStringView a, QStringView b);
inline bool sameText(QStringView a, QStringView b) { return compareText(a, b) == 0; }
// The text with every character lowered.
QString lowerText(QStringView text);

namespace detail {

// The same on UTF-8 text as SQLite hands it over. A byte that starts no valid
// character stands for itself, apart from every character, so the order stays total.
int compareUtf8Text(const char *a, int na, const char *b, int nb);
// Appends the lowered characters of a UTF-8 text.
void appendLoweredUtf8(std::u32string &out, const char *text, int n);

}

}
