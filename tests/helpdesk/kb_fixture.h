#pragma once

#include "dialect.h"
#include "frm_kbDetail.h"
#include "frm_kbList.h"
#include "helpdesk_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "recordset.h"
#include "window_registry.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariantList>
#include <QWidget>

// The ticket window as the article window reads it: a window of that name holding
// the ticket's number, description and resolution log boxes, filled from a stored
// ticket as the ticket window shows one.
class TicketStandIn final : public QWidget {
public:
    TicketStandIn(db::Connection &c, int eventNo)
    {
        setObjectName(QStringLiteral("frm_helpDeskDetail"));
        txt_eventNo = new QLineEdit(this);
        txt_eventNo->setObjectName(QStringLiteral("txt_eventNo"));
        txt_eventDesc = new QPlainTextEdit(this);
        txt_eventDesc->setObjectName(QStringLiteral("txt_eventDesc"));
        txt_eventResolution = new QPlainTextEdit(this);
        txt_eventResolution->setObjectName(QStringLiteral("txt_eventResolution"));
        const auto rows = db::textRows(
            c, QStringLiteral("SELECT EventNo, EventDesc, eventResolution FROM Event WHERE EventNo = %1").arg(eventNo));
        if (rows.empty())
            qFatal("no ticket %d", eventNo);
        const auto lines = [](QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); };
        txt_eventNo->setText(rows.front().value(0));
        txt_eventDesc->setPlainText(lines(rows.front().value(1)));
        txt_eventResolution->setPlainText(lines(rows.front().value(2)));
    }

    QLineEdit *txt_eventNo;
    QPlainTextEdit *txt_eventDesc;
    QPlainTextEdit *txt_eventResolution;
};

// A session logged in as guest with the help desk's windows registered; the article
// mail only records that it was asked for.
struct KbSession {
    explicit KbSession(StartUp &s) : s(s)
    {
        logInAsGuest(s);
        helpdesk::registerWindows(*s.session);
        s.session->setWindowOpener(QStringLiteral("frm_emailKB"), [this](const QStringList &) { ++mails; });
    }

    // The article list, open, with the article of that id selected (none for an empty id).
    helpdesk::frm_kbList &list(const QString &selected = QString())
    {
        s.session->openWindow(QStringLiteral("frm_kbList"));
        auto *w = qobject_cast<helpdesk::frm_kbList *>(ctl::findForm(QStringLiteral("frm_kbList")));
        if (!w)
            qFatal("the article list did not open");
        w->ctList1->setSelectedRow(selected.isEmpty() ? -1 : w->ctList1->findRow(selected, -1, 1, false, true));
        return *w;
    }

    helpdesk::frm_kbDetail &detail(const QString &mode)
    {
        s.session->openWindow(QStringLiteral("frm_kbDetail"), {mode});
        auto *w = qobject_cast<helpdesk::frm_kbDetail *>(ctl::findForm(QStringLiteral("frm_kbDetail")));
        if (!w)
            qFatal("the article window did not open");
        return *w;
    }

    // The stored values of an article's columns; empty when there is no such article.
    QVariantList article(const QString &id, const QString &columns)
    {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM KnowledgeBase WHERE kbID = ")
                    + db::Dialect::textLiteral(id),
                s.backEndConnection());
        QVariantList values;
        if (!rs.eof())
            for (int i = 0; i < rs.fieldCount(); ++i)
                values << rs.field(i).value();
        return values;
    }

    QStringList ids()
    {
        return firstColumn(s.backEndConnection(), QStringLiteral("SELECT kbID FROM KnowledgeBase ORDER BY kbID"));
    }

    StartUp &s;
    int mails = 0;
};
