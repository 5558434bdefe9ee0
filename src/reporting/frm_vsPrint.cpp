#include "frm_vsPrint.h"

#include "report_documents.h"

#include "bas_cvFunctions_filter.h"
#include "bas_cvSQL.h"
#include "custom_sql.h"
#include "error.h"
#include "frm_control.h"
#include "frm_exportVSR.h"
#include "frm_listFilter.h"
#include "list_window.h"
#include "message_service.h"
#include "preview.h"
#include "server_login.h"
#include "waiting.h"
#include "window_registry.h"
#include "window_size.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace reporting;

namespace {

// The percentages the zoom list offers after its first entry.
QStringList zoomsOffered()
{
    return {QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
            QStringLiteral("200%"), QStringLiteral("400%")};
}

}

frm_vsPrint::frm_vsPrint(frm_control &session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QLatin1String(WindowName));
    setWindowTitle(QStringLiteral("Corvane Report Preview"));
    // Closing the window ends it, with its frame in the workspace.
    setAttribute(Qt::WA_DeleteOnClose);
    // Room for a page at a readable zoom beside the command column.
    ctl::setDesignSize(*this, QSize(10500, 7800));
    lbl = new QLabel(QStringLiteral("Zoom"), this);
    lbl->setObjectName(QStringLiteral("lbl"));
    cmbZoomMode = new QComboBox(this);
    cmbZoomMode->setObjectName(QStringLiteral("cmbZoomMode"));
    cmbZoomMode->addItems({QStringLiteral("Percentage"), QStringLiteral("Thumbnail"), QStringLiteral("TwoPages"),
                           QStringLiteral("WholePage"), QStringLiteral("PageWidth"), QStringLiteral("Stretch")});
    cmbPercent = new QComboBox(this);
    cmbPercent->setObjectName(QStringLiteral("cmbPercent"));
    cmbPercent->addItem(QStringLiteral("25%"));
    cmbPercent->addItems(zoomsOffered());
    scrlPage = new QScrollBar(Qt::Horizontal, this);
    scrlPage->setObjectName(QStringLiteral("scrlPage"));
    scrlPage->setRange(1, 1);
    lblPage = new QLabel(QStringLiteral("1 of 1"), this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAlignment(Qt::AlignCenter);
    using lists::buttons::commandButton;
    cmdPageSetup = commandButton(this, "cmdPageSetup", QStringLiteral("Page Setup"));
    cmdPrint = commandButton(this, "cmdPrint", QStringLiteral("&Print..."));
    cmdExport = commandButton(this, "cmdExport", QStringLiteral("E&xport"));
    cmd_addFilters = lists::buttons::pictureButton(this, "cmd_addFilters", QStringLiteral("Add Filters"),
                                                   QStyle::SP_FileDialogContentsView);
    cmd_removeFilters = lists::buttons::pictureButton(this, "cmd_removeFilters", QStringLiteral("Remove Filters"),
                                                      QStyle::SP_DialogResetButton);
    cmd_removeFilters->setEnabled(false);
    cmd_refresh = commandButton(this, "cmd_refresh", QStringLiteral("&Refresh"));
    cmd_close = commandButton(this, "cmd_close", QStringLiteral("&Close"));
    vp = new rpt::Preview(this);
    vp->setObjectName(QStringLiteral("vp"));

    // The zoom lists above the pages; the scroller, its page label and the commands in
    // a column to their left.
    auto *zoom = new QHBoxLayout;
    zoom->addWidget(lbl);
    zoom->addWidget(cmbZoomMode);
    zoom->addWidget(cmbPercent);
    zoom->addStretch();
    auto *filters = new QHBoxLayout;
    filters->addWidget(cmd_addFilters);
    filters->addWidget(cmd_removeFilters);
    filters->addStretch();
    auto *commands = new QVBoxLayout;
    commands->addWidget(scrlPage);
    commands->addWidget(lblPage);
    commands->addWidget(cmdPageSetup);
    commands->addWidget(cmdPrint);
    commands->addWidget(cmdExport);
    commands->addLayout(filters);
    commands->addWidget(cmd_refresh);
    commands->addWidget(cmd_close);
    commands->addStretch();
    auto *layout = new QGridLayout(this);
    layout->addLayout(zoom, 0, 1);
    layout->addLayout(commands, 1, 0);
    layout->addWidget(vp, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    // The lists answer the user's choice; the program sets them without applying them.
    connect(cmbPercent, &QComboBox::activated, this, &frm_vsPrint::cmbPercent_Click);
    connect(cmbZoomMode, &QComboBox::activated, this, &frm_vsPrint::cmbZoomMode_Click);
    connect(scrlPage, &QScrollBar::valueChanged, this, &frm_vsPrint::scrlPage_Change);
    connect(cmdPageSetup, &QPushButton::clicked, this, [this] {
        if (vp->pageSetupDialog())
            Refresh_VSR();
    });
    connect(cmdPrint, &QPushButton::clicked, this, &frm_vsPrint::printReport);
    connect(cmdExport, &QPushButton::clicked, this, &frm_vsPrint::exportReport);
    connect(cmd_addFilters, &QToolButton::clicked, this, [this] {
        if (m_filter)
            m_session.ctx.modals.runModal(*m_filter);
    });
    connect(cmd_removeFilters, &QToolButton::clicked, this, [this] {
        if (m_filter)
            m_filter->remove_filters();
    });
    connect(cmd_refresh, &QPushButton::clicked, this, &frm_vsPrint::Refresh_VSR);
    connect(cmd_close, &QPushButton::clicked, this, &frm_vsPrint::unload);
    // The scroller follows the pages as the report adds them and as the user pages.
    connect(vp, &rpt::Preview::pageAdded, this, &frm_vsPrint::UpdateScroller);
    connect(vp, &rpt::Preview::pagesChanged, this, &frm_vsPrint::UpdateScroller);
    connect(vp, &rpt::Preview::zoomChanged, this, &frm_vsPrint::showZoom);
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

QString frm_vsPrint::reportFieldValue(const QString &fieldName)
{
    const rpt::Field *field = vsr.field(fieldName);
    return field ? field->value() : QString();
}

void frm_vsPrint::cmbPercent_Click()
{
    // The number the entry starts with: "150%" zooms to 150.
    vp->setZoom(cmbPercent->currentText().chopped(1).toDouble());
}

void frm_vsPrint::cmbZoomMode_Click()
{
    if (cmbZoomMode->currentIndex() == rpt::Preview::Percentage) {
        cmbPercent_Click();
        cmbPercent->setEnabled(true);
    } else {
        cmbPercent->setEnabled(false);
        vp->setZoomMode(cmbZoomMode->currentIndex());
    }
}

// The percentage list offers the preview's zoom, whatever set it, first, and selects it.
void frm_vsPrint::showZoom()
{
    const QString zoom = QString::number(vp->zoom()) + QLatin1Char('%');
    cmbPercent->clear();
    cmbPercent->addItem(zoom);
    cmbPercent->addItems(zoomsOffered());
    cmbPercent->setCurrentIndex(0);
}

void frm_vsPrint::UpdateScroller()
{
    {
        const QSignalBlocker quiet(scrlPage);
        scrlPage->setRange(1, std::max(1, vp->pageCount()));
        scrlPage->setValue(vp->previewPage());
    }
    scrlPage_Change();
}

// The scroller moves by the pages shown at once; the preview shows the scroller's
// page, and the label the pages shown of the document's.
void frm_vsPrint::scrlPage_Change()
{
    const int shown = vp->pagesShown();
    scrlPage->setSingleStep(shown);
    scrlPage->setPageStep(shown);
    vp->setPreviewPage(scrlPage->value());
    const int first = vp->previewPage(), count = vp->pageCount();
    const int last = std::max(first, std::min(first + shown - 1, count));
    lblPage->setText(first < last ? QStringLiteral("%1 - %2 of %3").arg(first).arg(last).arg(count)
                                  : QStringLiteral("%1 of %2").arg(first).arg(count));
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
    lists::closeInWorkspace(*this, m_frame);
}

// The user's layout of the preview is kept as a normal window's: a maximised one is
// set back to normal first, hidden so that it is not seen shrinking as it goes. A
// preview never shown (its report could not be opened) has no layout of the user's.
void frm_vsPrint::saveLayout()
{
    if (!m_shown)
        return;
    QWidget &outer = m_frame ? static_cast<QWidget &>(*m_frame) : *this;
    if (outer.isMaximized()) {
        outer.showNormal();
        outer.hide();
    }
    bas_cvSQL::saveFormLayout(m_session, *this);
}

void frm_vsPrint::closeEvent(QCloseEvent *event)
{
    m_runAgain = false;
    // At the first close only: the layout is saved under the window's name for the user
    // who closes it, also when the window goes only once a rendering has stopped (the
    // session may have ended by then). Then the name goes at once for whoever looks
    // for the preview by it, before the window is deleted.
    if (!objectName().isEmpty()) {
        saveLayout();
        setObjectName(QString());
    }
    if (vsr.isBusy()) {
        // The rendering under way still uses the report and the window: it stops, and
        // the window, hidden meanwhile, closes once it has (renderReport).
        vsr.cancel();
        m_closeWhenRendered = true;
        hide();
        if (m_frame)
            m_frame->hide();
        event->ignore();
        return;
    }
    vsr.clear();
    if (m_filter)
        delete m_filter.data();
    QWidget::closeEvent(event);
}

// A definition that cannot be run: the window is hidden while the message shows and
// then unloaded, where it was made for the report refused.
void frm_vsPrint::refuseIncompleteDefinition(bool unloadWindow)
{
    if (unloadWindow)
        hide();
    m_session.ctx.messages.msgBox(QStringLiteral("Report definition is incomplete!"), ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Exclamation);
    if (unloadWindow)
        unload();
}

bool frm_vsPrint::ShowMe(const QString &myReportName, const QString &IDNumber)
{
    // The definition is read, its type known and its query prepared before the window
    // is touched: a refusal unloads only a window made for this call, and leaves one
    // that shows another report (the order and ticket windows reuse it) as it was, at
    // its place, with its page setup and zoom.
    const bool madeForThisCall = !m_shown;
    ReportDefinition definition;
    try {
        definition = readReportDefinition(m_session.dbConn, myReportName);
    } catch (const db::Error &e) {
        // The title went (another workstation deleted the report) or the row lacks
        // its type or page setup.
        showError(e.number(), e.description());
        if (madeForThisCall)
            unload();
        return false;
    }
    if (reportKindOf(definition.repType) == ReportKind::Unknown) {
        m_session.ctx.messages.msgBox(QLatin1Char('\'') + definition.repType +
                                      QStringLiteral("' is not a valid report record."));
        if (madeForThisCall)
            unload();
        return false;
    }
    PreparedReport prepared;
    try {
        prepared = prepareReport(definition, IDNumber);
    } catch (const std::exception &) {
        refuseIncompleteDefinition(madeForThisCall);
        return false;
    }
    // The layout its user left it at, given to its frame in the workspace before it is
    // shown.
    lists::placeInWorkspace(m_session, *this, m_frame, true);
    bas_cvSQL::loadFormLayout(m_session, *this);
    m_detailFontSize = 6;
    m_idNumber = IDNumber;
    vp->header = QStringLiteral("|Corvane 2003|");
    vp->documentName = QStringLiteral("Corvane Report");
    cmbPercent->setCurrentIndex(3); // "100%"
    cmbZoomMode->setCurrentIndex(rpt::Preview::Percentage);
    cmbZoomMode_Click();
    applyPageSetup(*vp, definition);
    m_prepared = std::move(prepared);
    try {
        if (m_prepared.kind == ReportKind::Stored) {
            if (!m_filter)
                m_filter = new frm_listFilter(m_session, this, this);
            m_filter->ShowMe(m_prepared.reportBaseTable, QStringLiteral("vsPrint"), m_prepared.reportJoinTable);
            if (m_prepared.repPrompt)
                m_session.ctx.modals.runModal(*m_filter);
        }
    } catch (const std::exception &) {
        // The window holds this report's state by now: it goes, whoever made it.
        refuseIncompleteDefinition(true);
        return false;
    }
    if (m_prepared.kind == ReportKind::PurchaseOrder)
        vp->header.clear();
    vp->documentName = m_prepared.documentName;
    lists::showInWorkspace(m_session, *this, m_frame, true);
    m_shown = true;
    Refresh_VSR();
    return true;
}

void frm_vsPrint::Refresh_VSR()
{
    if (vsr.isBusy()) {
        // Asked for while the report renders (a key, another window opening its
        // document here): the rendering stops, and the report runs again once it has.
        m_runAgain = true;
        vsr.cancel();
        return;
    }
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
    // No command but Close while the report renders: the window works meanwhile, and
    // none may start another rendering.
    const bool removeFilters = cmd_removeFilters->isEnabled();
    const std::initializer_list<QWidget *> commands{cmd_refresh, cmd_addFilters, cmd_removeFilters, cmbPercent,
                                                    cmbZoomMode, cmdExport, cmdPageSetup, cmdPrint};
    for (QWidget *w : commands)
        w->setEnabled(false);
    vsr.setDoEvents(true);
    try {
        vsr.render(vp);
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
    }
    for (QWidget *w : commands)
        w->setEnabled(true);
    const bool filters = m_prepared.kind == ReportKind::Stored;
    cmd_addFilters->setEnabled(filters);
    cmd_removeFilters->setEnabled(filters && removeFilters);
    UpdateScroller();
    if (std::exchange(m_closeWhenRendered, false))
        unload();
    else if (std::exchange(m_runAgain, false))
        Refresh_VSR();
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
