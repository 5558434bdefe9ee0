#pragma once

#include "data_control.h"
#include "frm_control.h"
#include "frm_exportVSR.h"
#include "helpdesk_windows.h"
#include "list_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>
#include <QWidget>

// The texts the mail windows end a send with.
inline const QString Delivered = QStringLiteral("Message was successfully delivered to your E-Mail program's Outbox.");
inline const QString MailProgramHint = QStringLiteral(
    "\n\nVerfity there is a MAPI compatible eMail program that is properly installed and configured on this computer.");

// Logged in as "guest" on the sample back-end, with this part's windows registered.
inline void logInWithMailWindows(StartUp &s)
{
    logInAsGuest(s);
    helpdesk::registerWindows(*s.session);
}

// The windows the mail windows read, as far as they read them: top-level windows of
// the program's names holding controls of the names the mail windows look for.

// The ticket window on one Event row: its requester's address, number, the two
// field captions, requester and technician, and its data control on the row.
class TicketStandIn final : public QWidget {
public:
    TicketStandIn(frm_control &session, const QString &eventNo)
    {
        setObjectName(QStringLiteral("frm_helpDeskDetail"));
        txt_userEmail = named(new QLineEdit(this), "txt_userEmail");
        txt_eventNo = named(new QLineEdit(eventNo, this), "txt_eventNo");
        lbl_eventUserID = named(new QLabel(QStringLiteral("Requester"), this), "lbl_eventUserID");
        lbl_eventTech = named(new QLabel(QStringLiteral("Technician"), this), "lbl_eventTech");
        cmb_eventUserID = named(new QComboBox(this), "cmb_eventUserID");
        cmb_eventUserID->setEditable(true);
        cmb_eventTech = named(new QComboBox(this), "cmb_eventTech");
        cmb_eventTech->setEditable(true);
        ado_eventDetail = named(new db::DataControl(session.sharedConnections(), this), "ado_eventDetail");
        ado_eventDetail->setConnectionString(session.dbConn.connectionString());
        ado_eventDetail->setRecordSource(QStringLiteral("SELECT * FROM Event WHERE EventNo = ") + eventNo);
        ado_eventDetail->refresh();
        cmb_eventUserID->setEditText(ado_eventDetail->recordset().value(QStringLiteral("EventUserID")).toString());
        cmb_eventTech->setEditText(ado_eventDetail->recordset().value(QStringLiteral("EventTech")).toString());
    }

    QLineEdit *txt_userEmail;
    QLineEdit *txt_eventNo;
    QLabel *lbl_eventUserID;
    QLabel *lbl_eventTech;
    QComboBox *cmb_eventUserID;
    QComboBox *cmb_eventTech;
    db::DataControl *ado_eventDetail;

private:
    template <typename W>
    static W *named(W *w, const char *name)
    {
        w->setObjectName(QLatin1String(name));
        return w;
    }
};

// The article window: five captions and the five boxes beside them.
class ArticleStandIn final : public QWidget {
public:
    ArticleStandIn()
    {
        setObjectName(QStringLiteral("frm_kbDetail"));
        for (const char *name : {"lbl_kbID", "lbl_kbDate", "lbl_kbTitle", "lbl_kbDesc", "lbl_kbResolution"})
            (new QLabel(this))->setObjectName(QLatin1String(name));
        for (const char *name : {"txt_kbID", "txt_kbDate", "txt_kbTitle"})
            (new QLineEdit(this))->setObjectName(QLatin1String(name));
        for (const char *name : {"txt_kbDesc", "txt_kbResolution"})
            (new QPlainTextEdit(this))->setObjectName(QLatin1String(name));
    }
    void setLabel(const char *name, const QString &caption) { findChild<QLabel *>(QLatin1String(name))->setText(caption); }
    void setBox(const char *name, const QString &text)
    {
        if (auto *line = findChild<QLineEdit *>(QLatin1String(name)))
            line->setText(text);
        else
            findChild<QPlainTextEdit *>(QLatin1String(name))->setPlainText(text);
    }
};

// The report preview: the values of its report's fields by name.
class PreviewStandIn final : public QWidget, public lists::ReportPreview {
public:
    PreviewStandIn() { setObjectName(QStringLiteral("frm_vsPrint")); }
    QString reportFieldValue(const QString &fieldName) override { return fields.value(fieldName); }
    QMap<QString, QString> fields;
};
