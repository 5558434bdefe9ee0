#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Passwords are never stored as typed. The stored form is a text of decimal digits:
// for every character of the password its code in Windows-1252 (the workstations'
// ANSI code page) plus an offset, as three digits ("001" to "355"), then the offset
// itself as three digits ("001" to "100"). The offset is drawn anew at every
// scrambling, so one password has many stored forms. The scrambling is reversible and
// uses no key: it keeps passwords from being read at a glance, nothing more.
//
// No password is stored as Null or as the empty text: both mean "no password".
namespace bas_cvcrypt {

// The stored form of password with a freshly drawn offset; Null for a Null or empty
// password. A password holding a character outside Windows-1252 cannot be stored:
// db::Error 5 "Invalid procedure call or argument", so that no caller stores a form that
// reads back as another password. The windows refuse such a character first
// (unstorableCharacter).
QVariant scramblePassword(const QVariant &password);
// The same with a given offset (1 to 100); any other offset is refused with db::Error 5.
QVariant scramblePassword(const QVariant &password, int offset);

// The password a stored form holds, blanks at either end included. A Null or empty
// stored form gives the empty text (no password). A damaged stored form (not all
// digits, shorter than four, or a group that is no character code) gives nothing: it
// holds no password at all, not even the empty one.
std::optional<QString> unscramblePassword(const QVariant &stored);

// The first character of password that the stored form cannot hold, or nothing.
std::optional<QString> unstorableCharacter(const QString &password);
// The message that refuses such a character in a password box.
QString unstorableCharacterMessage(const QString &character);

// The login's test: true when typed is the password held by stored, letter case not
// mattering. An empty stored form accepts only an empty typed password; a damaged one
// accepts nothing.
bool passwordMatches(const QString &typed, const QVariant &stored);

}
