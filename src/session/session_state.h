#pragma once

#include <QPixmap>
#include <QString>
#include <QVariant>

#include <optional>

// The values every window consults about the current run, held as texts under the
// names the windows know them by. A null text is a field not yet set. Flags are
// "True"/"False" (start-up, settings load, login) or "1"/"0" (configuration
// dialog); readers convert them with flag(). Numbers are held in C notation
// ("8.25", never "8,25") whatever the locale, as valueText() writes them, and read
// back with number(): the settings load and the configuration dialog hand over the
// same text, and every window reads it alike.
struct SessionState {
    QString txt_userID;
    QString chk_admin;
    QString chk_inventory;
    QString chk_purchaser;
    QString chk_tech;
    QString chk_firstLoad;
    QString chk_adminExists;
    QString chk_SQL;
    QString txt_autoRefreshState;
    QString txt_warn;
    QString txt_late;
    QString txt_poWarn;
    QString txt_poLate;
    QString txt_sftFlag;
    QString txt_PODefaultTax;
    QString txt_POTaxExemptNo;
    QString txt_eventWarnDays;
    QString txt_eventLateDays;
    QString txt_PoWarnDays;
    QString txt_PoLateDays;
    QString chk_CVAllowDataSheet;
    QString chk_CVauditDelete;
    QString chk_CVauditAllocate;
    QString txt_CVLineItemDropDownDays;
    QString txt_poXMLFile;
    QString chk_CVallowEventEdit;
    QPixmap pic_companyLogo;

    // "True" and "1" (any case, any non-zero number) are true; anything else false.
    static bool flag(const QString &text);
    // A stored value as the session holds it: a flag as "True"/"False", a number as
    // the shortest C-notation text that reads back as the same number, without
    // exponent or group separators ("8.25", "720", "16777215"), anything else as its
    // text.
    static QString valueText(const QVariant &value);
    // A number the session holds; nothing when the text is none.
    static std::optional<double> number(const QString &text);
};
