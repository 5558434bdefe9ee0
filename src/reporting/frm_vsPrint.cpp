#include "frm_vsPrint.h"

#include "report_documents.h"

#include "bas_cvFunctions_filter.h"
#include "bas_cvSQL.h"
#include "custom_sql.h"
#include "error.h"
#include "frm_control.h"
#include "frm_exportVSR.h"
#include "frm_listFilter.h"
#include "message_service.h"
#include "preview.h"
#include "server_login.h"
#include "waiting.h"
#include "window_registry.h"
#include "window_size.h"
#include "workspace.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace reporting;

frm_vsPrint::frm_vsPrint(frm_control &session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QLatin1String(WindowName));
    setWindowTitle(QStringLiteral("Corvane Report Preview"));
    // Room for a page at a readable zoom beside the whole button bar.
    ctl::setDesignSize(*this, QSize(10500, 7800));
    auto *bar = new QHBoxLayout;
    cmd_addFilters = new QPushButton(QStringLiteral("Add Filters"), this);
    cmd_removeFilters = new QPushButton(QStringLiteral("Remove Filters"), this);
    cmd_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    cmdPrint = new QPushButton(QStringLiteral("Print"), this);
    cmdPageSetup = new QPushButton(QStringLiteral("Page Setup"), this);
    cmdExport = new QPushButton(QStringLiteral("Export"), this);
    cmbPercent = new QComboBox(this);
    cmbPercent->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                          QStringLiteral("150%"), QStringLiteral("200%")});
    cmbZoomMode = new QComboBox(this);
    cmbZoomMode->addItems({QStringLiteral("Percentage"), QStringLiteral("Thumbnail"), QStringLiteral("Two Pages"),
                           QStringLiteral("Whole Page"), QStringLiteral("Page Width"), QStringLiteral("Stretch")});
    lblPage = new QLabel(this);
    cmd_removeFilters->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{cmd_addFilters, cmd_removeFilters, cmd_refresh, cmdPrint,
                                                       cmdPageSetup, cmdExport, cmbPercent, cmbZoomMode, lblPage})
        bar->addWidget(w);
    bar->addStretch();
    vp = new rpt::Preview(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(vp, 1);

    connect(cmd_addFilters, &QPushButton::clicked, this, [this] {
        if (m_filter)
            m_session.ctx.modals.runModal(*m_filter);
    });
    connect(cmd_removeFilters, &QPushButton::clicked, this, [this] {
        if (m_filter)
            m_filter->remove_filters();
    });
    connect(cmd_refresh, &QPushButton::clicked, this, &frm_vsPrint::Refresh_VSR);
    connect(cmdPrint, &QPushButton::clicked, this, &frm_vsPrint::printReport);
    connect(cmdPageSetup, &QPushButton::clicked, this, [this] {
        if (vp->pageSetupDialog())
            Refresh_VSR();
    });
    connect(cmdExport, &QPushButton::clicked, this, &frm_vsPrint::exportReport);
    connect(cmbPercent, &QComboBox::currentIndexChanged, this, &frm_vsPrint::applyZoom);
    connect(cmbZoomMode, &QComboBox::currentIndexChanged, this, &frm_vsPrint::applyZoom);
    connect(vp, &rpt::Preview::pagesChanged, this, &frm_vsPrint::updatePageLabel);
    // Every character typed in the preview is swallowed; "+" and "-" resize the detail.
    connect(vp, &rpt::Preview::characterTyped, this, [this](int &character) {
        changeDetailFontSize(character);
        character = 0;
    });
    connect(vp, &rpt::Preview::error, this, [this](int code, const QString &description) {
        if (code == 5)
            m_session.ctx.messages.msgBox(QStringLiteral("Printing was canceled"), ctl::MsgButtons::OkOnly,
                                          ctl::MsgIcon::Information);
        else
            m_session.ctx.messages.msgBox(QStringLiteral("VSP Raised error code ") + QString::number(code) +
                                              QStringLiteral("\n\n") + description,
                                          ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    });
}

frm_vsPrint::~frm_vsPrint() = default;

QAbstractButton *frm_vsPrint::removeFiltersButton()
{
    return cmd_removeFilters;
}

void frm_vsPrint::applyZoom()
{
    if (cmbZoomMode->currentIndex() == rpt::Preview::Percentage)
        vp->setZoom(cmbPercent->currentText().chopped(1).toDouble());
    else
        vp->setZoomMode(cmbZoomMode->currentIndex());
}

void frm_vsPrint::updatePageLabel()
{
    lblPage->setText(QStringLiteral("Page %1 of %2").arg(vp->previewPage()).arg(vp->pageCount()));
}

void frm_vsPrint::showError(long number, const QString &description)
{
    m_session.ctx.messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description,
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

void frm_vsPrint::unloadLoaded()
{
    if (auto *loaded = qobject_cast<frm_vsPrint *>(ctl::findForm(QLatin1String(WindowName))))
        loaded->unload();
}

void frm_vsPrint::unload()
{
    // Gone at once for whoever looks for the preview by name, before it is deleted.
    setObjectName(QString());
    hide();
    if (m_filter)
        delete m_filter.data();
    lists::closeInWorkspace(*this, m_frame);
    deleteLater();
}

bool frm_vsPrint::ShowMe(const QString &myReportName, const QString &IDNumber)
{
    m_detailFontSize = 6;
    m_idNumber = IDNumber;
    vp->header = QStringLiteral("|Corvane 2003|");
    vp->documentName = QStringLiteral("Corvane Report");
    cmbPercent->setCurrentIndex(3);
    cmbZoomMode->setCurrentIndex(0);
    applyZoom();

    ReportDefinition definition;
    try {
        definition = readReportDefinition(m_session.dbConn, myReportName);
    } catch (const db::Error &e) {
        // The title went (another workstation deleted the report) or the row lacks
        // its type or page setup: nothing is half-opened to keep.
        showError(e.number(), e.description());
        unload();
        return false;
    }
    applyPageSetup(*vp, definition);
    if (reportKindOf(definition.repType) == ReportKind::Unknown) {
        m_session.ctx.messages.msgBox(QLatin1Char('\'') + definition.repType +
                                      QStringLiteral("' is not a valid report record."));
        return false;
    }
    try {
        m_prepared = prepareReport(definition, IDNumber);
        if (m_prepared.kind == ReportKind::Stored) {
            if (!m_filter)
                m_filter = new frm_listFilter(m_session, this, this);
            m_filter->ShowMe(m_prepared.reportBaseTable, QStringLiteral("vsPrint"), m_prepared.reportJoinTable);
            if (m_prepared.repPrompt)
                m_session.ctx.modals.runModal(*m_filter);
        }
    } catch (const std::exception &) {
        hide();
        m_session.ctx.messages.msgBox(QStringLiteral("Report definition is incomplete!"), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Exclamation);
        unload();
        return false;
    }
    if (m_prepared.kind == ReportKind::PurchaseOrder)
        vp->header.clear();
    vp->documentName = m_prepared.documentName;
    lists::showInWorkspace(m_session, *this, m_frame, true);
    Refresh_VSR();
    return true;
}

void frm_vsPrint::Refresh_VSR()
{
    ctl::WaitCursor wait;
    startReport(vsr, *vp);
    vsr.documentName = m_prepared.documentName;
    try {
        switch (m_prepared.kind) {
        case ReportKind::Stored:
        case ReportKind::CustomSql: {
            cmd_addFilters->setEnabled(m_prepared.kind == ReportKind::Stored);
            RunInputs inputs;
            inputs.connectionString = m_session.dbConn.connectionString();
            inputs.nameSpellings = m_session.dbConn.nameSpellings();
            inputs.queryTimeLimit = m_session.dbConn.userQueryTimeLimit();
            inputs.caption = [this](const QString &table, const QString &field) {
                return bas_cvSQL::getFieldCaption(m_session.translationRs, table, field);
            };
            if (m_filter) {
                // The dialog offers the translated fields of both tables.
                const auto hasField = [&inputs](const QString &table, const QString &field) {
                    return !inputs.caption(table, field).isEmpty();
                };
                inputs.filterWhere = bas_cvFunctions::buildFilterWhere(
                    m_session, qualifyFilterFields(m_filter->filterRows(), m_prepared, hasField));
            }
            inputs.detailFontSize = m_detailFontSize;
            inputs.companyLogo = m_session.state.pic_companyLogo.toImage();
            inputs.printedAt = QDateTime::currentDateTime();
            const BuildResult result = buildUserReport(vsr, m_prepared, m_model, inputs);
            if (result != BuildResult::Built)
                m_session.ctx.messages.msgBox(
                    QStringLiteral("This report contains no fields or the SQL syntax is incorrect."),
                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
            if (result == BuildResult::NoColumns) {
                cmdExport->setEnabled(false);
                return;
            }
            break;
        }
        case ReportKind::PurchaseOrder:
        case ReportKind::Ticket: {
            // The two documents print from their own layouts in the program folder.
            cmd_addFilters->setEnabled(false);
            const bool order = m_prepared.kind == ReportKind::PurchaseOrder;
            const bool portrait =
                m_session.state.txt_poXMLFile.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0;
            const QString file = !order ? QStringLiteral("rpt_ticket.xml")
                                 : portrait ? QStringLiteral("rpt_po.xml")
                                            : QStringLiteral("rpt_po_landscape.xml");
            vsr.load(QDir(m_session.ctx.programFolder).filePath(QStringLiteral("reports/") + file),
                     order ? QStringLiteral("repPrintAPO") : QStringLiteral("repEventDetail"));
            vsr.connectionString = m_session.dbConn.connectionString();
            vsr.nameSpellings = m_session.dbConn.nameSpellings();
            vsr.recordSource = m_prepared.reportSQL;
            vsr.layout.paperSize = vp->paperSize();
            vsr.layout.marginLeft = vp->marginLeft;
            vsr.layout.marginRight = vp->marginRight;
            vsr.layout.marginTop = vp->marginTop;
            vsr.layout.marginBottom = vp->marginBottom;
            if (order) {
                fillPurchaseOrderLayout(vsr, *vp, m_session, m_idNumber);
            } else {
                vsr.layout.orientation = 0;
                fillTicketLayout(vsr, m_session);
            }
            break;
        }
        case ReportKind::Unknown:
            return;
        }
    } catch (const db::SetupError &e) {
        showSetupRefusal(m_session.ctx.messages, e);
        return;
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
        return;
    } catch (const std::exception &e) {
        showError(5, QString::fromLocal8Bit(e.what()));
        return;
    }
    renderReport();
}

void frm_vsPrint::renderReport()
{
    const bool filters = m_prepared.kind == ReportKind::Stored;
    for (QWidget *w : std::initializer_list<QWidget *>{cmd_addFilters, cmd_refresh, cmdPrint, cmdPageSetup, cmdExport})
        w->setEnabled(false);
    try {
        vsr.render(vp);
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
    }
    for (QWidget *w : std::initializer_list<QWidget *>{cmd_refresh, cmdPrint, cmdPageSetup, cmdExport})
        w->setEnabled(true);
    cmd_addFilters->setEnabled(filters);
    updatePageLabel();
}

void frm_vsPrint::printReport()
{
    const auto pageSetup = [this] {
        return std::tuple(vp->marginLeft, vp->marginRight, vp->marginTop, vp->marginBottom, vp->orientation(),
                          vp->paperSize());
    };
    const auto before = pageSetup();
    if (!vp->printDialog() || vp->pageCount() <= 0)
        return;
    // Another paper, orientation or margin in the dialog: the pages are laid out on it
    // before the first copy.
    if (pageSetup() != before)
        Refresh_VSR();
    // Each copy prints as a run of its own, so that the copies come out collated; the
    // printer's faults arrive as the preview's error notification.
    for (int copy = 1; copy <= vp->copies(); ++copy)
        vp->printPages(vp->fromPage(), vp->toPage());
}

void frm_vsPrint::exportReport()
{
    lists::EngineReport report(vsr);
    frm_exportVSR dialog(m_session, report, nullptr, this);
    dialog.ShowMe(m_prepared.repTitle);
}

bool frm_vsPrint::changeDetailFontSize(int character)
{
    const int step = character == '+' ? 1 : character == '-' ? -1 : 0;
    if (step == 0)
        return false;
    const int size = m_detailFontSize + step;
    if (size >= 4 && size <= 8 &&
        (m_prepared.kind == ReportKind::Stored || m_prepared.kind == ReportKind::CustomSql)) {
        m_detailFontSize = size;
        Refresh_VSR();
    }
    return true;
}

void frm_vsPrint::keyPressEvent(QKeyEvent *event)
{
    if (!changeDetailFontSize(event->text().isEmpty() ? 0 : event->text()[0].unicode()))
        QWidget::keyPressEvent(event);
}
