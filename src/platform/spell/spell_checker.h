#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Hunspell;

namespace spell {

// What the user decided about one word the dictionaries do not know.
struct Decision {
    enum Action { Ignore, IgnoreAll, Change, ChangeAll, Add, Cancel };
    Action action = Ignore;
    QString replacement; // for Change and ChangeAll
};

// Puts one unknown word to the user: the word, the dictionary's suggestions, and the
// whole text with the word's position in it, for showing the word in its place.
class CorrectionPrompt {
public:
    virtual ~CorrectionPrompt() = default;
    virtual Decision ask(const QString &word, const QStringList &suggestions, const QString &text, int position) = 0;
};

// The program's spell checker: a main dictionary (hunspell's .aff and .dic pair) and
// the user's own word list, a text file of one word a line to which "Add" appends.
// It takes a text, checks it word by word with the user, and then holds the text with
// the user's corrections and their number; at the end of each check it reports a
// result code through checkComplete.
class SpellChecker : public QObject {
    Q_OBJECT

public:
    // The main dictionary is named by its path without extension (".../en_US").
    SpellChecker(const QString &mainDictionary, const QString &userList, QObject *parent = nullptr);
    ~SpellChecker() override;

    // The system's dictionary of a language, as the distribution installs it.
    static QString systemDictionary(const QString &language = QStringLiteral("en_US"));
    // The program folder's own en_US dictionary when one is installed there, else the
    // system's.
    static QString mainDictionaryFor(const QString &programFolder);

    // False when the main dictionary could not be read: then every check ends at once
    // with the result code NoDictionary and nothing is put to the user.
    bool isReady() const { return m_hunspell != nullptr; }
    const QString &mainDictionary() const { return m_mainDictionary; }
    const QString &userList() const { return m_userList; }

    bool isKnown(const QString &word) const;
    QStringList suggestions(const QString &word) const;
    // Known from now on, and written to the user's list for the next runs. False when
    // the list could not be written (the word is still known in this run).
    bool addToUserList(const QString &word);
    // Passed over by every check of this run.
    void ignoreAll(const QString &word);

    void setText(const QString &text);
    // After a check: the text with the user's corrections.
    const QString &text() const { return m_text; }
    // The text as it was given to be checked.
    const QString &checkedText() const { return m_checkedText; }
    // The window whose text is being checked: the spelling dialog opens over it.
    void setOwnerWindow(QWidget *window) { m_window = window; }
    QWidget *ownerWindow() const { return m_window; }
    // The number of words changed by the last check.
    int correctionCount() const { return m_corrections; }

    // Result codes of a check.
    enum Result { Completed = 0, Cancelled = 1, NoDictionary = -1 };
    // Puts every unknown word of the text to the prompt, in order, and applies the
    // decisions. Returns the result code, which checkComplete reports as well.
    // Corrections made before a Cancel stay in the text.
    int check(CorrectionPrompt &prompt);

    // The next word to check at or after position `from`: its start and length. A word
    // is a run of letters, with apostrophes inside it (O'Neil, don't). Passed over are
    // runs joined to digits or underscores (PC0012, Win98, user_id), words written in
    // capitals (DHCP), and anything in a stretch of text that is an address (mail, web,
    // file path).
    static std::optional<std::pair<int, int>> nextWord(const QString &text, int from);

signals:
    void checkComplete(int resultCode);

private:
    std::string encode(const QString &word) const;
    QString decode(const std::string &word) const;
    void loadUserList();

    QString m_mainDictionary;
    QString m_userList;
    std::unique_ptr<Hunspell> m_hunspell;
    QByteArray m_encoding;
    QSet<QString> m_ignored;
    QString m_text;
    QString m_checkedText;
    QPointer<QWidget> m_window;
    int m_corrections = 0;
};

}
