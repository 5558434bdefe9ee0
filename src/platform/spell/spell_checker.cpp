/*
 * Finds misspelt words in a text and replaces them as the user decides, with Hunspell as the
 * judge. check() drives the work: nextWord() picks the next run worth checking from m_text,
 * isKnown() tests it, and a prompt decides about the rest. Corrections go straight into m_text, so
 * each search continues from a position in the changed text. Words cross to Hunspell through
 * encode() and decode(), which depend on m_encoding being set before the user's list is loaded.
 */
#include "spell_checker.h"

#include <hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

namespace spell {

namespace {

bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// Digits and underscores count here so that nextWord() sees "PC0012" as one run and can reject it
// whole, instead of offering "PC" for checking.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || isApostrophe(c);
}

// The blank-delimited stretch of text around a position.
QString chunkAround(const QString &text, int start, int end)
{
    // Widens in both directions to the nearest blank or the end of the text: from "main" in "see
    // src/main.cpp now" it returns "src/main.cpp".
    int from = start;
    while (from > 0 && !text.at(from - 1).isSpace())
        --from;
    int to = end;
    while (to < text.size() && !text.at(to).isSpace())
        ++to;
    return text.mid(from, to - from);
}

// One slash or backslash is enough, so the words of "and/or" are passed over too.
bool isAddress(const QString &chunk)
{
    return chunk.contains(QLatin1Char('@')) || chunk.contains(QLatin1String("://")) || chunk.contains(QLatin1Char('\\'))
        || chunk.contains(QLatin1Char('/')) || chunk.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

bool allCapitals(const QString &word)
{
    int letters = 0;
    for (QChar c : word) {
        if (c.isLetter()) {
            if (!c.isUpper())
                return false;
            ++letters;
        }
    }
    // A single capital such as "I" is not taken for an abbreviation and still goes to the
    // dictionary.
    return letters > 1;
}

}

SpellChecker::SpellChecker(const QString &mainDictionary, const QString &userList, QObject *parent)
    : QObject(parent), m_mainDictionary(mainDictionary), m_userList(userList)
{
    const QString aff = mainDictionary + QStringLiteral(".aff");
    const QString dic = mainDictionary + QStringLiteral(".dic");
    // Without both files m_hunspell stays null, which the public methods test before using it.
    if (!QFileInfo(aff).isReadable() || !QFileInfo(dic).isReadable())
        return;
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    m_encoding = QByteArray::fromStdString(m_hunspell->get_dict_encoding());
    // The encoding must be settled before loadUserList(), because encode() uses it for each word
    // added.
    if (m_encoding.isEmpty())
        m_encoding = "ISO-8859-1";
    loadUserList();
}

SpellChecker::~SpellChecker() = default;

QString SpellChecker::systemDictionary(const QString &language)
{
    return QStringLiteral("/usr/share/hunspell/") + language;
}

QString SpellChecker::mainDictionaryFor(const QString &programFolder)
{
    const QString own = QDir(programFolder).filePath(QStringLiteral("en_US"));
    if (QFileInfo::exists(own + QStringLiteral(".aff")) && QFileInfo::exists(own + QStringLiteral(".dic")))
        return own;
    return systemDictionary();
}

std::string SpellChecker::encode(const QString &word) const
{
    QStringEncoder encoder(m_encoding.constData());
    // When Qt does not know the dictionary's encoding, both directions fall back to UTF-8, so they
    // stay consistent with each other.
    if (!encoder.isValid())
        return word.toStdString();
    const QByteArray bytes = encoder.encode(word);
    return bytes.toStdString();
}

QString SpellChecker::decode(const std::string &word) const
{
    QStringDecoder decoder(m_encoding.constData());
    if (!decoder.isValid())
        return QString::fromStdString(word);
    return decoder.decode(QByteArray::fromStdString(word));
}

// Needs m_hunspell to exist, as it is used here without a test. A list that cannot be opened
// simply adds no words.
void SpellChecker::loadUserList()
{
    QFile file(m_userList);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString word = in.readLine().trimmed();
        if (!word.isEmpty())
            m_hunspell->add(encode(word));
    }
}

bool SpellChecker::isKnown(const QString &word) const
{
    if (!m_hunspell)
        return true;
    // The ignored words are compared exactly, with case and apostrophe form as they stood in the
    // text.
    if (m_ignored.contains(word))
        return true;
    QString plain = word;
    // The dictionaries write the apostrophe as the keyboard types it.
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    return m_hunspell->spell(encode(plain));
}

QStringList SpellChecker::suggestions(const QString &word) const
{
    QStringList result;
    if (!m_hunspell)
        return result;
    for (const std::string &s : m_hunspell->suggest(encode(word)))
        result << decode(s);
    return result;
}

bool SpellChecker::addToUserList(const QString &word)
{
    const QString w = word.trimmed();
    if (w.isEmpty())
        return true;
    if (m_hunspell)
        m_hunspell->add(encode(w));
    QFile file(m_userList);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << w << '\n';
    // The stream buffers its output, so the error state tells about the write only after the
    // flush.
    out.flush();
    return file.error() == QFile::NoError;
}

// The set is not cleared by setText() or check(), so the word stays ignored for the life of this
// object.
void SpellChecker::ignoreAll(const QString &word)
{
    m_ignored.insert(word);
}

void SpellChecker::setText(const QString &text)
{
    m_text = text;
    m_checkedText = text;
    m_corrections = 0;
}

std::optional<std::pair<int, int>> SpellChecker::nextWord(const QString &text, int from)
{
    int i = std::max(0, from);
    const int n = int(text.size());
    while (i < n) {
        while (i < n && !isWordChar(text.at(i)))
            ++i;
        if (i >= n)
            break;
        int end = i;
        bool joined = false;
        while (end < n && isWordChar(text.at(end))) {
            // One digit or underscore anywhere marks the whole run, whatever letters surround it.
            if (text.at(end).isNumber() || text.at(end) == QLatin1Char('_'))
                joined = true;
            ++end;
        }
        int start = i;
        int stop = end;
        // Apostrophes at the edges are quotation marks, those inside belong to the word: "'don't'"
        // at 0 gives start 1 and stop 6, hence the pair (1, 5).
        while (start < stop && isApostrophe(text.at(start)))
            ++start;
        while (stop > start && isApostrophe(text.at(stop - 1)))
            --stop;
        // Moves past the run before any rejection below, so that the loop advances after each
        // continue.
        i = end;
        if (joined || start == stop)
            continue;
        const QString word = text.mid(start, stop - start);
        if (allCapitals(word) || isAddress(chunkAround(text, start, stop)))
            continue;
        return std::make_pair(start, stop - start);
    }
    return std::nullopt;
}

int SpellChecker::check(CorrectionPrompt &prompt)
{
    m_corrections = 0;
    if (!m_hunspell) {
        emit checkComplete(NoDictionary);
        return NoDictionary;
    }
    // Lives for one check only, and its keys are case-sensitive: a choice made for "teh" does not
    // cover "Teh".
    QHash<QString, QString> changeAll;
    int position = 0;
    while (const auto found = nextWord(m_text, position)) {
        const auto [start, length] = *found;
        const QString word = m_text.mid(start, length);
        position = start + length;
        if (isKnown(word))
            continue;
        QString replacement;
        bool change = false;
        if (changeAll.contains(word)) {
            replacement = changeAll.value(word);
            change = true;
        } else {
            // The prompt gets the text with the earlier corrections in it, and start is a position
            // in that text.
            const Decision decision = prompt.ask(word, suggestions(word), m_text, start);
            switch (decision.action) {
            case Decision::Ignore:
                break;
            case Decision::IgnoreAll:
                ignoreAll(word);
                break;
            case Decision::Add:
                addToUserList(word);
                break;
            case Decision::ChangeAll:
                changeAll.insert(word, decision.replacement);
                replacement = decision.replacement;
                change = true;
                break;
            case Decision::Change:
                replacement = decision.replacement;
                change = true;
                break;
            case Decision::Cancel:
                emit checkComplete(Cancelled);
                return Cancelled;
            }
        }
        // The search resumes behind the replacement, which is therefore not checked itself: "alot"
        // at 0 changed to "a lot" moves position from 4 to 5. An unchanged word does not count as
        // a correction, and an empty replacement removes the word.
        if (change && replacement != word) {
            m_text.replace(start, length, replacement);
            position = start + int(replacement.size());
            ++m_corrections;
        }
    }
    emit checkComplete(Completed);
    return Completed;
}

}
