#include "bas_upgrade.h"

#include "app_context.h"
#include "dao_database.h"
#include "dialect.h"
#include "error.h"
#include "file_attributes.h"
#include "frm_progress.h"
#include "recordset.h"
#include "stock_definitions.h"
#include "upgrade_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <optional>

#include <sys/stat.h>

namespace schema {

namespace {

QString q(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// A text value for SQL; an empty one is stored as Null.
QString textOrNull(const QVariant &value)
{
    const QString text = db::isNull(value) ? QString() : value.toString();
    return text.isEmpty() ? QStringLiteral("NULL") : q(text);
}

// The file beside the back-end: its path without the extension, then the ending.
QString besideBackEnd(const QString &path, const QString &ending)
{
    const QFileInfo info(path);
    return QDir(info.path()).filePath(info.completeBaseName() + ending);
}

// The eight user-definable columns a table gains under its prefix.
QStringList userFields(const QString &table, const QString &prefix)
{
    QStringList statements;
    for (int i = 1; i <= 4; ++i)
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2UserTxt%3 TEXT(50)").arg(table, prefix, QString::number(i));
    for (int i = 1; i <= 2; ++i)
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2UserNum%3 FLOAT").arg(table, prefix, QString::number(i));
    for (int i = 1; i <= 2; ++i)
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2UserDate%3 DATE").arg(table, prefix, QString::number(i));
    return statements;
}

// Why the ship-to table refused a row, in the words of the report.
QString refusal(const db::Error &e)
{
    if (e.number() == db::err::DuplicateKey)
        return QStringLiteral("the name is already a ship-to address");
    if (e.number() == db::err::MultipleStep)
        return QStringLiteral("a value is longer than the ship-to address can hold");
    return e.description();
}

// The lines of a text file as the old runtime read them: a line break at the very
// end does not begin a further line.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(53, QStringLiteral("File not found: %1").arg(path));
    QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        throw db::Error(62, QStringLiteral("Input past end of file: %1").arg(path));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

const char *const ConvertingText = "Converting Database Tables to Access 2000/XP Format";
const char *const CheckingText = "Checking CorvanBE.mdb Access Database Version ";

}

// The 4.00 step's hold on the file: the exclusive connection, the step's one
// transaction and the progress window. Whatever way the step is left, the work not
// committed is rolled back, the file is let go and the window closed.
struct bas_upgrade::Step400 {
    explicit Step400(bas_upgrade &u) : upgrade(u), dao(u.m_upgradeConn) {}
    ~Step400()
    {
        work.reset();
        dao.close();
        upgrade.m_editor.reset();
        delete upgrade.m_progress;
    }

    // A statement under the step's handler while it is in force: the boxes of
    // handleStep400Error, then the statement again (Retry) or the step's failure.
    void run(const std::function<void()> &statement)
    {
        if (!handlerInForce) {
            statement();
            return;
        }
        for (;;) {
            try {
                statement();
                return;
            } catch (const db::Error &e) {
                if (upgrade.handleStep400Error(e, backupPath))
                    continue;
                throw StepFailed{};
            }
        }
    }
    void exec(const QString &sql)
    {
        run([&] { dao.execute(sql); });
    }
    void execAll(const QStringList &statements)
    {
        for (const QString &sql : statements)
            exec(sql);
    }
    db::Connection &connection() { return dao.connection(); }
    QString flag(bool value) { return connection().dialect().flagLiteral(value); }

    bas_upgrade &upgrade;
    DaoDatabase dao;
    QString path;
    QString backupPath;
    QString workPath;
    std::optional<DaoTransaction> work;
    bool handlerInForce = true;
    // Ship-to addresses the table refused, for the report at the end.
    QStringList refusedShipTo;
};

bool bas_upgrade::upgradeDb400(QString &dataPath)
{
    ctl::AppContext &ctx = m_host.appContext();
    m_host.setSplashVisible(false);
    stopIfUpsizedEarly();
    if (ctx.messages.msgBox(
            QStringList{QStringLiteral("!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!"),
                        QStringLiteral("An older database version has been detected."),
                        QStringLiteral("Corvane needs to upgrade the database to version 2002.  To perform this operation, you "
                                       "must have EXCLUSIVE access to the corvanbe.mdb database.  Make sure all users have "
                                       "exited Corvane!"),
                        QStringLiteral("After the upgrade, users who are running an older version of Corvane will no longer be "
                                       "able to access the database."),
                        QStringLiteral("Corvane 2002 does not support the Microsoft Access 97 Database Format (Jet 3.5).  If you "
                                       "were using an Access 97 database, the database tables will be upgraded to Jet 4.0 "
                                       "(Access 2000, Access XP) format.  Corvane 2002 no longer requires a copy of Microsoft "
                                       "Access on your system."),
                        QStringLiteral("Finally, make sure you remember your user name and password."),
                        QStringLiteral("Do you wish to proceed?")}
                .join(QStringLiteral("\n\n")),
            ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2)
        != ctl::MsgAnswer::Yes) {
        ctx.messages.msgBox(QStringLiteral("CorvanBE.mdb was not upgraded.\n\nTo try another connection, hold down the 'shift' "
                                           "key while starting Corvane."),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        ctx.programExit.endNow(0);
    }

    Step400 step(*this);
    // The file the back-end's name names, its links resolved, as the compaction finds
    // it: a workstation that names it through a link converts that file, beside which
    // its copy before 4.00 and its work file are written, never the link in the
    // link's folder.
    step.path = db::fileBehind(dataPath);
    step.backupPath = besideBackEnd(step.path, QStringLiteral("_before_upg.cv"));
    step.workPath = besideBackEnd(step.path, QStringLiteral("_wrk.mdb"));
    try {
        // Nobody else may have the file open; the question repeats until it is free.
        while (DaoDatabase::isInUse(step.path)) {
            if (!handleStep400Error(db::Error(9000, QStringLiteral("The database is in use.")), step.backupPath))
                throw StepFailed{};
        }
        // The copy of the first attempt is the one to go back to, so it is never
        // replaced. It is the back-end's, read through the file the exclusive
        // connection holds (whatever the back-end's name names meanwhile), for the
        // accounts that share it and no others, and has its name only once it is
        // whole. A link under its name is no copy to go back to: it is neither
        // followed nor replaced, and the step goes no further without a copy. Nor is
        // an empty file there (a copy is never empty), whoever left it: the step is
        // refused with its name rather than go on without a copy.
        step.run([&] { step.dao.open(step.path, true); });
        step.run([&] {
            const QFileInfo there(step.backupPath);
            if (there.isSymLink())
                throw db::Error(75, QStringLiteral("Path/File access error: %1").arg(step.backupPath));
            if (db::nameTaken(step.backupPath)) {
                // Looked at once, without following a link put there meanwhile.
                struct stat taken {};
                const bool file = ::lstat(QFile::encodeName(step.backupPath).constData(), &taken) == 0
                                  && S_ISREG(taken.st_mode);
                if (file && taken.st_size > 0)
                    return;
                throw db::Error(75, QStringLiteral("Path/File access error: %1 (%2 there is no copy of the database: remove "
                                                   "it)")
                                        .arg(step.backupPath, file ? QStringLiteral("the empty file")
                                                                   : db::foundUnder(step.backupPath)));
            }
            const std::optional<db::FileAttributes> backEnd = db::fileAttributes(step.dao.connection());
            if (!backEnd || db::copyOpenDatabase(step.dao.connection(), step.backupPath, *backEnd, false) != 0)
                throw db::Error(75, QStringLiteral("Path/File access error: %1").arg(step.backupPath));
        });

        delete m_progress;
        m_progress = new frm_progress;
        m_progress->show();

        double version = 0;
        step.run([&] { version = step.dao.version(); });
        if (version < 4) {
            // A file of an older format is written anew in the current one: the file
            // held is compacted into a work file, which replaces it in one move while
            // it is still held, so that the file converted is the one held, whatever
            // its name names meanwhile, and there is never a moment without it. Only
            // then is it let go, and the converted file opened as the back-end.
            const QString converting = QLatin1String(ConvertingText);
            showUpgradeStep(0, converting);
            // The work file is held from the moment it is made until it has the
            // back-end's name, and takes it only while its own name still names it.
            db::PartialFile work(step.path, step.workPath);
            step.run([&] { step.dao.compactInto(work); });
            showUpgradeStep(2, converting);
            step.run([&] {
                const int error = work.publish(true);
                if (error == ESTALE && work.replacedTarget())
                    throw db::Error(75, QStringLiteral("Path/File access error: %1 (the work file '%2' was replaced by "
                                                       "another file in the moment before it took the database's name, and "
                                                       "that file took it: '%1' now names %3; the converted copy is no "
                                                       "longer under '%2', and the database as it was is in its copy '%4')")
                                            .arg(step.path, step.workPath, db::foundUnder(step.path), step.backupPath));
                if (error)
                    throw db::Error(75, error == ESTALE
                                            ? QStringLiteral("Path/File access error: %1 (the work file '%2' was replaced by "
                                                             "%3 meanwhile; the database was not changed)")
                                                  .arg(step.path, step.workPath, db::foundUnder(step.workPath))
                                            : QStringLiteral("Path/File access error: %1").arg(step.path));
            });
            step.dao.close();
            showUpgradeStep(4, converting);
            step.run([&] { step.dao.open(step.path, true); });
            showUpgradeStep(6, converting);
        } else {
            for (int percentage : {2, 4, 6})
                showUpgradeStep(percentage, QLatin1String(CheckingText));
        }

        // Everything from here is one transaction: a step that does not end leaves
        // the file as it was.
        step.run([&] { step.work.emplace(step.dao); });
        removeRelations400(step);
        upgradeAssetTables400(step);
        upgradeProgramTables400(step);
        upgradeOrders400(step);
        addShipTo400(step);
        upgradeLookups400(step);
        importDefinitions400(step);
        checkUsers400(step);
        createKeys400(step);
        return finish400(step);
    } catch (const StepFailed &) {
        return false;
    }
}

void bas_upgrade::removeRelations400(Step400 &step)
{
    showUpgradeStep(8, QStringLiteral("Removing Relationships"));
    for (int pass = 0; pass < 12; ++pass) {
        std::vector<ForeignKeyInfo> relations;
        ignoring([&] { relations = step.dao.relations(); });
        for (const ForeignKeyInfo &r : relations)
            ignoring([&] { step.dao.deleteRelation(r); });
    }
}

void bas_upgrade::upgradeAssetTables400(Step400 &step)
{
    showUpgradeStep(10, QStringLiteral("Upgrading Tables (Computer)"));
    step.exec(QStringLiteral("ALTER TABLE Computer ADD COLUMN CompOSsn TEXT(50)"));
    step.exec(QStringLiteral("ALTER TABLE Computer ADD COLUMN CompManufacturer TEXT(25)"));
    // The maker was kept as the lease vendor, else as the vendor.
    step.exec(QStringLiteral("UPDATE Computer SET CompManufacturer = CompLeaseVendor"));
    step.exec(QStringLiteral("UPDATE Computer SET CompManufacturer = CompVendor WHERE (CompManufacturer Is Null)"));
    step.exec(QStringLiteral("ALTER TABLE Computer DROP COLUMN CompLeaseVendor"));
    for (const char *column : {"CompBIOSManufacturer TEXT(100)", "CompBIOSVersion TEXT(100)", "CompBIOSDate DATE",
                               "CompMACaddr TEXT(25)", "CompNIC TEXT(100)", "CompDispAdapter TEXT(100)", "CompModem TEXT(100)",
                               "CompMouse TEXT(100)", "CompKeyboard TEXT(100)"})
        step.exec(QStringLiteral("ALTER TABLE Computer ADD COLUMN %1").arg(QLatin1String(column)));
    step.execAll(userFields(QStringLiteral("Computer"), QStringLiteral("Comp")));
    step.exec(QStringLiteral("ALTER TABLE Computer DROP COLUMN CompFreeze"));

    showUpgradeStep(10, QStringLiteral("Upgrading Tables (Peripheral)"));
    step.exec(QStringLiteral("ALTER TABLE Peripheral ADD COLUMN PeriphManufacturer TEXT(25)"));
    step.exec(QStringLiteral("UPDATE Peripheral SET PeriphManufacturer = PeriphLeaseVendor"));
    step.exec(QStringLiteral("ALTER TABLE Peripheral DROP COLUMN PeriphLeaseVendor"));
    step.exec(QStringLiteral("UPDATE Peripheral SET PeriphManufacturer = PeriphVendor WHERE (PeriphManufacturer Is Null)"));
    step.execAll(userFields(QStringLiteral("Peripheral"), QStringLiteral("Periph")));

    showUpgradeStep(12, QStringLiteral("Upgrading Tables (Documentation)"));
    step.exec(QStringLiteral("ALTER TABLE Documentation ADD COLUMN docPublisher TEXT(25)"));
    step.exec(QStringLiteral("UPDATE Documentation SET docPublisher = docVendor"));
    step.exec(QStringLiteral("ALTER TABLE Documentation DROP COLUMN docVendor"));
    step.execAll(userFields(QStringLiteral("Documentation"), QStringLiteral("doc")));
    step.execAll(retypeStatements(QStringLiteral("Documentation"), QStringLiteral("docNotes"), QStringLiteral("LONGTEXT"),
                                  QStringLiteral("LONGTEXT")));

    struct NewFlag {
        int percentage;
        const char *table;
        const char *column;
    };
    for (const NewFlag &f : {NewFlag{14, "ComputerDisk", "cdProtect"}, NewFlag{16, "DetectableSoftware", "dsFlag"},
                             NewFlag{18, "SftLicense", "sftProtect"}}) {
        showUpgradeStep(f.percentage, QStringLiteral("Upgrading Tables (%1)").arg(QLatin1String(f.table)));
        step.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BIT").arg(QLatin1String(f.table), QLatin1String(f.column)));
        step.exec(QStringLiteral("UPDATE %1 SET %2 = %3").arg(QLatin1String(f.table), QLatin1String(f.column), step.flag(false)));
    }

    showUpgradeStep(20, QStringLiteral("Upgrading Tables (SftProductItem)"));
    step.execAll(userFields(QStringLiteral("SftProductItem"), QStringLiteral("spi")));
    step.execAll(retypeStatements(QStringLiteral("SftProductItem"), QStringLiteral("spiNotes"), QStringLiteral("LONGTEXT"),
                                  QStringLiteral("LONGTEXT")));

    showUpgradeStep(22, QStringLiteral("Upgrading Tables (Vendor)"));
    step.exec(QStringLiteral("ALTER TABLE Vendor ADD COLUMN vendAddr3 TEXT(50)"));
    step.exec(QStringLiteral("ALTER TABLE Vendor ADD COLUMN vendActive BIT"));
    step.exec(QStringLiteral("UPDATE Vendor SET vendActive = %1").arg(step.flag(true)));
    step.execAll(retypeStatements(QStringLiteral("Vendor"), QStringLiteral("vendWebAddress"), QStringLiteral("TEXT(255)"),
                                  QStringLiteral("LONGTEXT")));
    step.execAll(retypeStatements(QStringLiteral("Vendor"), QStringLiteral("VendSupportEmail"), QStringLiteral("TEXT(100)"),
                                  QStringLiteral("TEXT(100)")));
}

void bas_upgrade::upgradeProgramTables400(Step400 &step)
{
    showUpgradeStep(24, QStringLiteral("Upgrading Tables (EventNo)"));
    step.exec(QStringLiteral("CREATE TABLE EventNo (EventNo INTEGER CONSTRAINT PrimaryKey PRIMARY KEY)"));
    // The counter holds one more than the highest ticket, or 0 without tickets.
    step.run([&] {
        db::Recordset next;
        next.open(QStringLiteral("SELECT Max(EventNo)+1 AS NextEventNo FROM Event"), step.connection());
        if (next.eof())
            return;
        const QVariant value = next.field(0).value();
        step.dao.execute(QStringLiteral("INSERT INTO eventNo (eventNo) VALUES (%1)")
                             .arg(db::isNull(value) ? QStringLiteral("0") : db::Dialect::numberLiteral(value.toLongLong())));
    });

    showUpgradeStep(26, QStringLiteral("Upgrading Tables (tbl_translation)"));
    step.exec(QStringLiteral("CREATE TABLE tbl_translation (ttTable TEXT(50), ttField TEXT(50), ttTranslation TEXT(50), "
                             "ttType TEXT(10), CONSTRAINT tt_PK PRIMARY KEY (ttTable, ttField))"));
    showUpgradeStep(28, QStringLiteral("Upgrading Tables (tbl_listColumns)"));
    step.exec(QStringLiteral("CREATE TABLE tbl_listColumns (lcTable TEXT(50), lcField TEXT(50), lcUserID TEXT(15), "
                             "lcOrder INTEGER, lcWidth INTEGER, CONSTRAINT lc_PK PRIMARY KEY (lcTable, lcField, lcUserID))"));

    showUpgradeStep(30, QStringLiteral("Upgrading Tables (tbl_user)"));
    step.exec(QStringLiteral("SELECT User.* INTO tbl_user FROM [User]"));
    step.exec(QStringLiteral("CREATE INDEX UserID ON tbl_user (UserID) WITH PRIMARY"));
    step.exec(QStringLiteral("ALTER TABLE tbl_user ADD COLUMN userActive BIT"));
    step.exec(QStringLiteral("UPDATE tbl_user SET userActive = %1").arg(step.flag(true)));
    step.execAll(userFields(QStringLiteral("tbl_user"), QStringLiteral("user")));
    step.exec(QStringLiteral("ALTER TABLE tbl_user ADD COLUMN userNotes LONGTEXT"));
    step.exec(QStringLiteral("ALTER TABLE tbl_user DROP COLUMN userPagerService"));
    step.exec(QStringLiteral("UPDATE tbl_user SET userUserTxt1 = userDataLine WHERE(userDataLine IS NOT NULL)"));
    step.exec(QStringLiteral("ALTER TABLE tbl_user DROP COLUMN userDataLine"));
    step.execAll(retypeStatements(QStringLiteral("tbl_user"), QStringLiteral("userEMail"), QStringLiteral("TEXT(100)"),
                                  QStringLiteral("TEXT(100)"), QStringLiteral("userEmail_tmp")));

    // The ticket number becomes a plain number; the old pertains-to fields become links.
    showUpgradeStep(32, QStringLiteral("Upgrading Tables (event)"));
    step.exec(QStringLiteral("ALTER TABLE event DROP CONSTRAINT PrimaryKey"));
    step.execAll(retypeStatements(QStringLiteral("Event"), QStringLiteral("EventNo"), QStringLiteral("INTEGER"),
                                  QStringLiteral("INTEGER")));
    step.exec(QStringLiteral("CREATE INDEX PrimaryKey ON Event (EventNo) WITH PRIMARY"));
    step.execAll(userFields(QStringLiteral("Event"), QStringLiteral("event")));
    for (const char *column : {"eventCompTag TEXT(15)", "eventPeriphTag TEXT(15)", "eventSftProduct TEXT(50)",
                               "eventHistory LONGTEXT"})
        step.exec(QStringLiteral("ALTER TABLE Event ADD COLUMN %1").arg(QLatin1String(column)));
    step.exec(QStringLiteral("UPDATE Event SET eventSftProduct = EventSubGroup WHERE (EventPertain='Application')"));
    // A requester with several computers: the ticket takes the first by tag.
    step.exec(QStringLiteral("UPDATE Event SET eventCompTag = (SELECT min(Computer.CompTag) FROM Computer "
                             "WHERE Computer.CompUserID = Event.EventUserID) WHERE (EventPertain='Computer')"));
    step.exec(QStringLiteral("UPDATE Event SET eventPeriphTag = (SELECT min(Peripheral.periphTag) FROM Computer INNER JOIN "
                             "Peripheral ON Computer.CompTag = Peripheral.periphCompTag WHERE Computer.CompUserID = "
                             "Event.EventUserID) WHERE (EventPertain='peripheral')"));
    for (const char *column : {"EventRemember", "EventSubGroup", "EventPertain"})
        step.exec(QStringLiteral("ALTER TABLE Event DROP COLUMN %1").arg(QLatin1String(column)));

    showUpgradeStep(34, QStringLiteral("Upgrading Tables (tbl_MAPImessage)"));
    step.exec(QStringLiteral("CREATE TABLE tbl_MAPIMessage (MAPItype TEXT(2) CONSTRAINT MAPItype PRIMARY KEY, MAPIText "
                             "LONGTEXT, MAPIsubject TEXT(100), MAPIcc TEXT(100), MAPIf1 TEXT(50), MAPIf2 TEXT(50), MAPIf3 "
                             "TEXT(50), MAPIf4 TEXT(50), MAPIf5 TEXT(50), MAPIf6 TEXT(50), MAPIf7 TEXT(50), MAPIf8 TEXT(50), "
                             "MAPIf9 TEXT(50), MAPIf10 TEXT(50))"));
    step.exec(QStringLiteral("INSERT INTO tbl_MAPIMessage (MAPItype, MAPIText, MAPIsubject, MAPIf1, MAPIf2, MAPIf3, MAPIf4, "
                             "MAPIf5, MAPIf6, MAPIf7) VALUES ('HD','Ticket Details...','Corvane Ticket','EventNo','EventTech',"
                             "'EventComplete','EventType','EventPriority','EventDesc','EventResolution')"));
    step.exec(QStringLiteral("DROP TABLE [User]"));
}

void bas_upgrade::upgradeOrders400(Step400 &step)
{
    showUpgradeStep(36, QStringLiteral("Upgrading Tables (poLine)"));
    step.exec(QStringLiteral("UPDATE po SET poShipCosts = 0 WHERE (poShipCosts Is Null)"));
    step.exec(QStringLiteral("DELETE FROM poLine WHERE linePONumber Is Null"));
    // An order's shipping costs become a line of its own. A line the table refuses
    // fails the step: no cost is dropped on the way.
    {
        db::Recordset orders;
        step.run([&] { orders.open(QStringLiteral("SELECT * FROM po WHERE (poShipCosts > 0)"), step.connection()); });
        while (!orders.eof()) {
            const QString cost = db::Dialect::numberLiteral(orders.value(QStringLiteral("poShipCosts")).toDouble());
            step.exec(QStringLiteral("INSERT INTO poLine (linePONumber,lineItemNo,lineItemQty,lineItemDesc,lineItemTaxable,"
                                     "lineItemReceived,lineItemPrice,lineItemExtended) VALUES(%1,'shipping',1,'shipping',%2,%3,%4,%4)")
                          .arg(q(orders.value(QStringLiteral("PONumber")).toString()), step.flag(false), step.flag(true), cost));
            step.run([&] { orders.moveNext(); });
        }
    }
    step.exec(QStringLiteral("ALTER TABLE poLine DROP CONSTRAINT PrimaryKey"));
    step.exec(QStringLiteral("ALTER TABLE poLine ADD COLUMN poLineNo INTEGER"));
    step.exec(QStringLiteral("UPDATE poLine SET poLineNo = lineNo"));
    step.exec(QStringLiteral("ALTER TABLE poLine DROP COLUMN lineNo"));
    // Quantities keep their fractions on the way.
    step.execAll(retypeStatements(QStringLiteral("poLine"), QStringLiteral("lineItemQty"), QStringLiteral("FLOAT"),
                                  QStringLiteral("FLOAT")));
    step.exec(QStringLiteral("ALTER TABLE poLine ADD COLUMN lineItemCostCenter TEXT(20)"));
    step.exec(QStringLiteral("UPDATE poLine SET lineItemCostCenter = (SELECT PO.POCostCenter FROM PO WHERE PO.PONumber = "
                             "poLine.LinePONumber) WHERE EXISTS (SELECT 1 FROM PO WHERE PO.PONumber = poLine.LinePONumber "
                             "AND PO.POCostCenter Is Not Null)"));
    // Line numbers become positions within each order.
    {
        db::Recordset lines;
        step.run([&] {
            lines.open(QStringLiteral("SELECT * FROM poLine ORDER BY linePoNumber, poLineNo"), step.connection(), db::adOpenDynamic,
                       db::adLockOptimistic);
        });
        QString order;
        int position = 0;
        while (!lines.eof()) {
            const QString number = lines.value(QStringLiteral("linePONumber")).toString();
            position = number.compare(order, Qt::CaseInsensitive) == 0 && position > 0 ? position + 1 : 1;
            order = number;
            step.run([&] {
                lines[QStringLiteral("poLineNo")].setValue(position);
                lines.update();
            });
            step.run([&] { lines.moveNext(); });
        }
    }
    step.exec(QStringLiteral("CREATE INDEX PrimaryKey ON poLine (poLineNo,linePoNumber) WITH PRIMARY"));

    showUpgradeStep(39, QStringLiteral("Upgrading Tables (po)"));
    step.exec(QStringLiteral("ALTER TABLE PO ADD COLUMN poDateStamp DATE"));
    step.execAll(userFields(QStringLiteral("PO"), QStringLiteral("po")));
    for (const char *column : {"poShipCosts", "poTaxNumber", "pofob", "poRecquisitionNumber", "POrequester"})
        step.exec(QStringLiteral("ALTER TABLE PO DROP COLUMN %1").arg(QLatin1String(column)));
    for (const char *column : {"poVendAddr1 TEXT(50)", "poVendAddr2 TEXT(50)", "poVendAddr3 TEXT(50)", "poVendContact TEXT(25)"})
        step.exec(QStringLiteral("ALTER TABLE PO ADD COLUMN %1").arg(QLatin1String(column)));
    // Orders keep their own copy of the vendor's and the card's data.
    step.exec(QStringLiteral("UPDATE PO SET poVendContact = (SELECT Vendor.vendContact FROM Vendor WHERE Vendor.Vendor = PO.POVendor), "
                             "poVendAddr1 = (SELECT Vendor.vendAddr1 FROM Vendor WHERE Vendor.Vendor = PO.POVendor), "
                             "poVendAddr2 = (SELECT Vendor.vendAddr2 FROM Vendor WHERE Vendor.Vendor = PO.POVendor) "
                             "WHERE EXISTS (SELECT 1 FROM Vendor WHERE Vendor.Vendor = PO.POVendor)"));
    for (const char *column : {"poCardType TEXT(25)", "poCardNo TEXT(25)", "poCardExp TEXT(8)", "poNameOnCard TEXT(30)"})
        step.exec(QStringLiteral("ALTER TABLE PO ADD COLUMN %1").arg(QLatin1String(column)));
    QStringList cards;
    for (const auto &[target, source] : {std::pair{"poCardType", "costCardType"}, std::pair{"poCardNo", "costCardNo"},
                                         std::pair{"poCardExp", "costCardExp"}, std::pair{"poNameOnCard", "costNameOnCard"}})
        cards << QStringLiteral("%1 = (SELECT CostCenter.%2 FROM CostCenter WHERE CostCenter.CostCenter = PO.POCostCenter)")
                     .arg(QLatin1String(target), QLatin1String(source));
    step.exec(QStringLiteral("UPDATE PO SET %1 WHERE EXISTS (SELECT 1 FROM CostCenter WHERE CostCenter.CostCenter = PO.POCostCenter)")
                  .arg(cards.join(QLatin1String(", "))));
    // The stamp keeps the date and time of the order; the order and ship dates keep the day.
    step.exec(QStringLiteral("UPDATE PO SET poDateStamp = poDate"));
    {
        db::Recordset orders;
        step.run([&] {
            orders.open(QStringLiteral("SELECT PONumber, PODate, POVendShipDate FROM PO"), step.connection(), db::adOpenDynamic,
                        db::adLockOptimistic);
        });
        while (!orders.eof()) {
            step.run([&] {
                for (const char *column : {"PODate", "POVendShipDate"}) {
                    const QVariant value = orders.value(QLatin1String(column));
                    if (db::isNull(value))
                        continue;
                    QDateTime day = value.toDateTime();
                    day.setTime(QTime(0, 0));
                    orders[QLatin1String(column)].setValue(day);
                }
                orders.update();
            });
            step.run([&] { orders.moveNext(); });
        }
    }
    step.exec(QStringLiteral("ALTER TABLE PO ADD COLUMN poTaxNumber TEXT(20)"));
    step.exec(QStringLiteral("UPDATE PO SET poTaxNumber = (SELECT CVInit.POTaxExemptNo FROM CVInit)"));
    step.execAll(retypeStatements(QStringLiteral("PO"), QStringLiteral("poTerms"), QStringLiteral("TEXT(15)"),
                                  QStringLiteral("TEXT(15)")));

    showUpgradeStep(41, QStringLiteral("Upgrading Tables (costCenter)"));
    step.exec(QStringLiteral("ALTER TABLE CostCenter ADD COLUMN costCenterActive BIT"));
    step.exec(QStringLiteral("UPDATE CostCenter SET costCenterActive = %1").arg(step.flag(true)));
    step.exec(QStringLiteral("UPDATE CostCenter SET costCenterActive = %1 WHERE(%2)")
                  .arg(step.flag(false), db::Dialect::flagTest(QStringLiteral("CostCenterInActive"), true)));
    step.exec(QStringLiteral("ALTER TABLE CostCenter DROP COLUMN costCenterInactive"));
}

void bas_upgrade::addShipTo400(Step400 &step)
{
    showUpgradeStep(43, QStringLiteral("Upgrading Tables (tbl_shipTo)"));
    step.exec(QStringLiteral("CREATE TABLE tbl_shipTo (ShipID TEXT(30) CONSTRAINT ShipID PRIMARY KEY, ShipCompany TEXT(30), "
                             "ShipAttention TEXT(50), ShipAdd1 TEXT(30), ShipAdd2 TEXT(30), ShipAdd3 TEXT(30), ShipActive BIT)"));

    // Stores one ship-to address; one the table refuses is noted for the report.
    auto store = [&](const QStringList &values, const QString &shown) {
        try {
            step.dao.execute(QStringLiteral("INSERT INTO tbl_shipTo (ShipID, ShipCompany, ShipAdd1, ShipAdd2, ShipAdd3) "
                                            "VALUES (%1)").arg(values.join(QLatin1String(", "))));
        } catch (const db::Error &e) {
            if (e.number() != db::err::DuplicateKey && e.number() != db::err::MultipleStep && e.number() != db::err::Provider)
                throw;
            step.refusedShipTo << shown + QStringLiteral(" (") + refusal(e) + QLatin1Char(')');
        }
    };

    // The company's own address, keyed by its name.
    QString company;
    {
        db::Recordset settings;
        step.run([&] {
            settings.open(QStringLiteral("SELECT POCompanyName, POCompanyAdd1, POCompanyAdd2, POCompanyAdd3 FROM CVInit"),
                          step.connection());
        });
        for (; !settings.eof(); settings.moveNext()) {
            const QVariant name = settings.value(QStringLiteral("POCompanyName"));
            if (company.isEmpty() && !db::isNull(name))
                company = name.toString();
            if (db::isNull(name) || name.toString().isEmpty())
                continue;
            QStringList shown{name.toString()};
            QStringList values{textOrNull(name), textOrNull(name)};
            for (const char *column : {"POCompanyAdd1", "POCompanyAdd2", "POCompanyAdd3"}) {
                values << textOrNull(settings.value(QLatin1String(column)));
                if (!db::isNull(settings.value(QLatin1String(column))))
                    shown << settings.value(QLatin1String(column)).toString();
            }
            step.run([&] { store(values, shown.join(QLatin1String(", "))); });
        }
    }

    // The company's name alone, where its row could not be copied with its address;
    // a row already there under that name is the one intended.
    if (!company.isEmpty())
        ignoring([&] {
            step.dao.execute(QStringLiteral("INSERT INTO tbl_shipTo (ShipID, ShipCompany) VALUES (%1, %1)").arg(q(company)));
        });

    // Each department becomes an address shipped to the company, before the
    // department's address columns are dropped. Every address the table refuses is
    // reported at the end of the step.
    {
        db::Recordset departments;
        ignoring([&] { departments.open(QStringLiteral("SELECT * FROM Department"), step.connection()); });
        while (departments.isOpen() && !departments.eof()) {
            auto text = [&](const char *column) {
                const QVariant v = departments.value(QLatin1String(column));
                return db::isNull(v) ? QString() : v.toString();
            };
            const QString dept = text("Dept");
            const QString street = text("deptAdd1");
            const QString city = text("deptCity");
            const QString state = text("deptState");
            const QString zip = text("deptZip");
            const QString place = city.isEmpty() && state.isEmpty() && zip.isEmpty()
                                      ? QString()
                                      : city + QStringLiteral(", ") + state + QStringLiteral("  ") + zip;
            QStringList shown{dept};
            for (const QString &part : {street, place})
                if (!part.isEmpty())
                    shown << part;
            try {
                store({textOrNull(dept), textOrNull(company), textOrNull(street), textOrNull(place), QStringLiteral("NULL")},
                      shown.join(QLatin1String(", ")));
            } catch (const db::Error &e) {
                step.refusedShipTo << shown.join(QLatin1String(", ")) + QStringLiteral(" (") + e.description() + QLatin1Char(')');
            }
            ignoring([&] { departments.moveNext(); });
        }
    }

    // From here to its end the step has no handler of its own: an error goes to the
    // version gate, which reports it and ends the program.
    step.handlerInForce = false;
    step.exec(QStringLiteral("UPDATE tbl_shipTo SET ShipActive = %1").arg(step.flag(true)));
}

void bas_upgrade::upgradeLookups400(Step400 &step)
{
    showUpgradeStep(47, QStringLiteral("Upgrading Tables (EventPriority)"));
    step.exec(QStringLiteral("ALTER TABLE EventPriority ADD COLUMN EventPriorityActive BIT"));
    step.exec(QStringLiteral("UPDATE EventPriority SET EventPriorityActive = %1").arg(step.flag(true)));

    // The departments and the other lookup tables take the lookup shape: the value
    // named like the table, and an active flag.
    showUpgradeStep(49, QStringLiteral("Upgrading Tables (generic)"));
    for (const char *column : {"deptNo", "deptAdd1", "deptCity", "deptState", "deptZip"})
        step.exec(QStringLiteral("ALTER TABLE department DROP COLUMN %1").arg(QLatin1String(column)));
    step.exec(QStringLiteral("ALTER TABLE department DROP CONSTRAINT PrimaryKey"));
    step.exec(QStringLiteral("ALTER TABLE department ADD COLUMN department TEXT(30)"));
    step.exec(QStringLiteral("UPDATE department SET department = dept"));
    step.exec(QStringLiteral("ALTER TABLE department DROP COLUMN dept"));
    step.exec(QStringLiteral("ALTER TABLE department ADD COLUMN departmentActive BIT"));
    step.exec(QStringLiteral("UPDATE department SET departmentActive = %1").arg(step.flag(true)));
    step.exec(QStringLiteral("CREATE INDEX department ON department (department) WITH PRIMARY"));
    for (const char *table : {"msgVendor", "shipVia", "poTerms", "sftCategory", "docType", "eventType", "mediaType",
                              "periphClass", "location"}) {
        const QString name = QLatin1String(table);
        step.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %1Active BIT").arg(name));
        if (name == QLatin1String("eventType"))
            step.exec(QStringLiteral("ALTER TABLE eventType ADD COLUMN eventTypeEmail TEXT(255)"));
        step.exec(QStringLiteral("UPDATE %1 SET %1Active = %2").arg(name, step.flag(true)));
    }

    showUpgradeStep(51, QStringLiteral("Upgrading Tables (CVinit)"));
    // Windows colour values: pale yellow, pale red, pale yellow, pale red, pale green.
    const std::pair<const char *, int> colours[] = {{"CVeventWarnColor", 8454143}, {"CVeventLateColor", 9999871},
                                                    {"CVpoWarnColor", 8454143},    {"CVpoLateColor", 9999871},
                                                    {"CVsftFlagColor", 9699219}};
    for (const auto &[column, value] : colours)
        step.exec(QStringLiteral("ALTER TABLE CVinit ADD COLUMN %1 INTEGER").arg(QLatin1String(column)));
    for (const auto &[column, value] : colours)
        step.exec(QStringLiteral("UPDATE CVinit SET %1 = %2").arg(QLatin1String(column), QString::number(value)));

    showUpgradeStep(53, QStringLiteral("Deleting Table (CVAuditTrail)"));
    step.exec(QStringLiteral("DROP TABLE CVAuditTrail"));
}

void bas_upgrade::importDefinitions400(Step400 &step)
{
    showUpgradeStep(55, QStringLiteral("Upgrading Tables (tbl_report)"));
    // The sort terms of the stock reports this program brings are up to 40
    // characters long, so the column takes that width from the start.
    step.exec(QStringLiteral("CREATE TABLE tbl_report (repTitle TEXT(100), repCategory TEXT(15), repType TEXT(6), repBaseTable "
                             "TEXT(50), repJoinString TEXT(100), repJoinType TEXT(10), repBuildString LONGTEXT, repDevice "
                             "TEXT(100), repMarginLeft NUMBER, repMarginRight NUMBER, repMarginTop NUMBER, repMarginBottom "
                             "NUMBER, repOrientation NUMBER, repPaperSize NUMBER, repPaperBin NUMBER, repTrueType NUMBER, "
                             "repPrintQuality NUMBER, repDuplex NUMBER, repColorMode NUMBER, repOwner TEXT(15), repSQL "
                             "LONGTEXT, repEditWarning BIT, repPrompt BIT, repGroupBy TEXT(50), repGroupByFirst BIT, "
                             "repShowCalcHeads BIT, repSortBy TEXT(40))"));
    step.exec(QStringLiteral("CREATE INDEX repTitle ON tbl_report (repTitle) WITH PRIMARY"));
    showUpgradeStep(57, QStringLiteral("Upgrading Tables (tbl_graph)"));
    step.exec(QStringLiteral("CREATE TABLE tbl_graph (graphTitle TEXT(100), graphCategory TEXT(15), graphType TEXT(6), "
                             "graphBaseTable TEXT(50), graphJoinString TEXT(100), graphJoinType TEXT(10), graphChartType "
                             "TEXT(10), graphOwner TEXT(15), graphEditWarning BIT, graphPrompt BIT, graphColorEach BIT, "
                             "graphCalculatedOn TEXT(50), graphCalculation TEXT(10), graphGroupBy TEXT(50), graphBuildString "
                             "LONGTEXT)"));
    step.exec(QStringLiteral("CREATE INDEX graphTitle ON tbl_graph (graphTitle) WITH PRIMARY"));

    // Captions and filter types from tt.txt: every line but the last.
    showUpgradeStep(60, QStringLiteral("Importing tbl_translation data"));
    const QString captions = programFile(QStringLiteral("tt.txt"));
    QStringList lines = fileLines(captions);
    lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        const QStringList fields = line.split(QLatin1String("::"));
        if (fields.size() < 6)
            throw db::Error(9, QStringLiteral("Subscript out of range: the line \"%1\" of %2 holds fewer than six fields.")
                                   .arg(line, captions));
        step.exec(QStringLiteral("INSERT INTO tbl_translation (ttTable, ttField, ttTranslation, ttType) VALUES (%1, %2, %3, %4)")
                      .arg(q(fields[0]), q(fields[1]), q(fields[2]), q(fields[5])));
    }

    showUpgradeStep(65, QStringLiteral("Importing Report Definitions"));
    {
        db::Recordset reports;
        reports.open(QStringLiteral("SELECT * FROM tbl_report"), step.connection(), db::adOpenDynamic, db::adLockOptimistic);
        importStockDefinitions(reports, programFile(QStringLiteral("reports/tbl_report.txt")));
    }
    showUpgradeStep(70, QStringLiteral("Importing Graph Definitions"));
    {
        db::Recordset graphs;
        graphs.open(QStringLiteral("SELECT * FROM tbl_graph"), step.connection(), db::adOpenDynamic, db::adLockOptimistic);
        importStockDefinitions(graphs, programFile(QStringLiteral("reports/tbl_graph.txt")));
    }
}

void bas_upgrade::checkUsers400(Step400 &step)
{
    showUpgradeStep(72, QStringLiteral("Checking User Definable Fields"));
    // The old data line lives on as the first user text, captioned as it was.
    {
        db::Recordset dataLines;
        dataLines.open(QStringLiteral("SELECT userUserTxt1 FROM tbl_user WHERE (userUserTxt1 IS NOT NULL)"), step.connection());
        if (!dataLines.eof())
            step.exec(QStringLiteral("UPDATE tbl_translation SET ttTranslation = 'Data Line' WHERE(ttTable='tbl_user' AND "
                                     "ttField='userUserTxt1')"));
    }
    // Whoever has documentation checked out, or checked it out, is a user; the ones
    // added here are not active.
    for (const char *column : {"docCheckedOutTo", "docCheckedOutBy"})
        step.exec(QStringLiteral("INSERT INTO tbl_user (UserID) SELECT DISTINCT Documentation.%1 FROM Documentation LEFT JOIN "
                                 "tbl_user ON Documentation.%1 = tbl_user.UserID WHERE (Documentation.%1 Is Not Null AND "
                                 "tbl_user.UserID Is Null)")
                      .arg(QLatin1String(column)));
    step.exec(QStringLiteral("UPDATE tbl_user SET UserActive = %1 WHERE(UserActive Is Null)").arg(step.flag(false)));

    // Ticket links that point nowhere are cleared.
    step.exec(QStringLiteral("UPDATE Event SET EventSftProduct = Null WHERE (EventSftProduct Is Not Null AND NOT EXISTS "
                             "(SELECT 1 FROM SftProduct WHERE SftProduct.SftProduct = Event.EventSftProduct))"));
    step.exec(QStringLiteral("UPDATE Event SET EventCompTag = Null WHERE (EventCompTag Is Not Null AND NOT EXISTS "
                             "(SELECT 1 FROM Computer WHERE Computer.CompTag = Event.EventCompTag))"));
    step.exec(QStringLiteral("UPDATE Event SET EventPeriphTag = Null WHERE (EventPeriphTag Is Not Null AND NOT EXISTS "
                             "(SELECT 1 FROM Peripheral WHERE Peripheral.periphTag = Event.EventPeriphTag))"));
}

void bas_upgrade::createKeys400(Step400 &step)
{
    showUpgradeStep(74, QStringLiteral("Setting Database Defaults"));
    clearFieldDefaults(step.connection());
    // Compression was a property of the old format's text columns; the columns of
    // this file have none to set, and the step's connection stays open with its work.
    showUpgradeStep(82, QStringLiteral("Setting Unicode Compression"));

    struct Key {
        int percentage;
        const char *name;
        const char *table;
        const char *column;
        const char *parentTable;
        const char *parentColumn;
    };
    static const Key keys[] = {
        {90, "spiProduct_FK", "SftProductItem", "spiProduct", "SftProduct", "SftProduct"},
        {92, "CompTag_FK", "SftLicense", "CompTag", "Computer", "CompTag"},
        {94, "LinePONumber_FK", "POLine", "LinePONumber", "PO", "PONumber"},
        {96, "lcUserID_FK", "tbl_listColumns", "lcUserID", "tbl_user", "userID"},
        {98, "cdCompTag_FK", "ComputerDisk", "cdCompTag", "Computer", "CompTag"},
    };
    // The keys are made on the step's own connection (mode 5), inside its transaction.
    const QString connectionString = m_host.backEndConnection().connectionString();
    for (const Key &k : keys) {
        showUpgradeStep(k.percentage, QStringLiteral("Creating Database Relationships"));
        createForeignKey(connectionString, QLatin1String(k.table), QLatin1String(k.column), QLatin1String(k.name),
                         QLatin1String(k.parentTable), QLatin1String(k.parentColumn), 1, 1, 5);
    }
}

bool bas_upgrade::finish400(Step400 &step)
{
    ctl::AppContext &ctx = m_host.appContext();
    if (m_upgradeErrorFlag) {
        // Nothing of the step stays; the error file tells which references hold
        // values without their parent row.
        step.work.reset();
        step.dao.close();
        const QString errorFile = programFile(QStringLiteral("upgrade_err.txt"));
        ctx.messages.msgBox(QStringLiteral("Critical errors occurred during the upgrade!\n\nNotepad will now launch the file ")
                                + QDir::toNativeSeparators(errorFile),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
        QDesktopServices::openUrl(QUrl::fromLocalFile(writeUpgradeErrorFile(step.backupPath)));
        ctx.programExit.endNow(0);
    }

    step.exec(QStringLiteral("UPDATE CVinit SET CVdbVersion = '4.00'"));
    step.work->commit();
    showUpgradeStep(100, QStringLiteral("Congratulations! Your database was successfully upgraded."));
    m_progress->hide();
    step.dao.close();
    m_host.backEndConnection().open();

    if (!step.refusedShipTo.isEmpty())
        ctx.messages.msgBox(QStringLiteral("These addresses could not be made ship-to addresses and must be entered again:\n\n")
                                + step.refusedShipTo.join(QLatin1Char('\n')),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);

    // The window waits, with its Close button, until the user has read it.
    m_progress->cmd_close->show();
    QApplication::beep();
    ctx.modals.runModal(*m_progress);
    return true;
}

}
