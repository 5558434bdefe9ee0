/*
 * Displays rendered pages in a scrollable viewport, keeps the page setup and prints ranges of the
 * same pages. A rendering calls startDocument, then addPage per page, then finishDocument, which
 * swaps in the completed pages. Painting on screen and on paper shares the page drawing code and
 * works in twips, with only the painter's scale differing. Changes of size, mode or setup go
 * through fit, which derives the zoom and then the scroll ranges. The dialogs push the stored
 * codes to the printer, compare its settings before and after, and write back what was chosen.
 */
#include "preview.h"

#include "error.h"
#include "page_setup.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScrollBar>

#include <cmath>

namespace rpt {

namespace {
constexpr double Gap = 12; // pixels around and between pages
}

Preview::Preview(QWidget *parent) : QAbstractScrollArea(parent), m_printer(QPrinter::HighResolution)
{
    setFocusPolicy(Qt::StrongFocus);
    m_printer.setFullPage(true); // the report places everything itself, margins included
    m_runDialog = [](QDialog &d) { return d.exec(); };
}

Preview::~Preview() = default;

void Preview::setOrientation(int orientation)
{
    // Any value other than 2 is taken as portrait, so the member holds only 1 or 2.
    m_orientation = orientation == 2 ? 2 : 1;
    fit();
}

void Preview::setPaperSize(int code)
{
    m_paperSize = code;
    fit();
}

void Preview::setDevice(const QString &name)
{
    if (name.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // On a machine without a default printer the current one is left in place.
        if (!info.isNull())
            m_printer.setPrinterName(info.printerName());
        return;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        throw db::Error(482, QStringLiteral("Printer error: there is no printer named \"%1\".").arg(name));
    m_printer.setPrinterName(info.printerName());
}

QString Preview::device() const
{
    return m_printer.printerName();
}

double Preview::pageWidth() const
{
    return pageTwips(m_paperSize, m_orientation == 2).width();
}

double Preview::pageHeight() const
{
    return pageTwips(m_paperSize, m_orientation == 2).height();
}

// The pointer refers into m_pages, so it must not be kept across addPage or finishDocument, which
// can replace or move the pages.
const Page *Preview::page(int number) const
{
    if (number < 1 || number > pageCount())
        return nullptr;
    return &m_pages[number - 1];
}

void Preview::setPreviewPage(int number)
{
    // Out-of-range numbers go to the nearest page: 12 in a document of 5 shows page 5. The inner
    // max gives clamp a valid range when there are no pages, and the result is then page 1.
    const int first = std::clamp(number, 1, std::max(1, pageCount())) - 1;
    if (first == m_first)
        return;
    m_first = first;
    updateScrollBars();
    viewport()->update();
    emit pagesChanged();
}

QSize Preview::grid() const
{
    switch (m_mode) {
    case Thumbnail:
        return {3, 2};
    case TwoPages:
        return {2, 1};
    default:
        return {1, 1};
    }
}

int Preview::pagesShown() const
{
    const QSize g = grid();
    return g.width() * g.height();
}

void Preview::setZoom(double percent)
{
    // Leaving the fitted modes stops a later resize from recomputing the zoom given here.
    m_mode = Percentage;
    percent = std::clamp(percent, 1.0, 2000.0);
    const bool changed = percent != m_zoom;
    m_zoom = percent;
    // Both axes use the same percentage; only Stretch lets them differ.
    m_stretchY = percent;
    updateScrollBars();
    viewport()->update();
    if (changed)
        emit zoomChanged();
}

void Preview::setZoomMode(int mode)
{
    if (mode < Percentage || mode > Stretch)
        mode = Percentage;
    m_mode = mode;
    fit();
    viewport()->update();
    // The mode changes how many pages are visible, so listeners are told even when the first page
    // is the same.
    emit pagesChanged();
}

QSizeF Preview::docPageSize() const
{
    // Pages already laid out keep the size they were made for. The current setup counts only while
    // there is no document, so changing it does not distort what is shown.
    return m_pages.empty() || m_docPage.isEmpty() ? QSizeF(pageWidth(), pageHeight()) : m_docPage;
}

// The zoom of the fitted modes follows the window's size.
void Preview::fit()
{
    // A percentage stays as chosen; only the scroll ranges depend on the window.
    if (m_mode == Percentage) {
        updateScrollBars();
        return;
    }
    const QSize g = grid();
    const QSizeF page = docPageSize();
    // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make one pixel.
    const double perTwip = logicalDpiX() / 1440.0;
    // There is one more gap than pages in each direction: 1000 pixels across two pages leave (1000
    // - 36) / 2 = 482 for each.
    const double w = (viewport()->width() - Gap * (g.width() + 1)) / g.width();
    const double h = (viewport()->height() - Gap * (g.height() + 1)) / g.height();
    // Letter is 816 pixels wide at 96 dots per inch, so 408 available pixels give 50 percent. The
    // floor of 1 keeps the zoom positive when the gaps alone exceed the window.
    const double zx = std::max(1.0, 100.0 * w / (page.width() * perTwip));
    const double zy = std::max(1.0, 100.0 * h / (page.height() * perTwip));
    double zoom = 0, stretchY = 0;
    switch (m_mode) {
    case PageWidth:
        zoom = stretchY = zx;
        break;
    case Stretch:
        zoom = zx;
        stretchY = zy;
        break;
    default:
        // The smaller of the two zooms makes the whole grid fit in both directions.
        zoom = stretchY = std::min(zx, zy);
        break;
    }
    // Rounded to hundredths before the comparison, so tiny differences do not emit zoomChanged.
    zoom = std::round(zoom * 100) / 100;
    const bool changed = zoom != m_zoom;
    m_zoom = zoom;
    m_stretchY = std::round(stretchY * 100) / 100;
    updateScrollBars();
    if (changed)
        emit zoomChanged();
}

// Uses the same page, gap and zoom arithmetic as paintEvent. If the two differ, the last page
// cannot be scrolled fully into view or empty space follows it.
void Preview::updateScrollBars()
{
    const QSize g = grid();
    const QSizeF page = docPageSize();
    const double perTwip = logicalDpiX() / 1440.0;
    const int w = int(g.width() * page.width() * perTwip * m_zoom / 100 + Gap * (g.width() + 1));
    const int h = int(g.height() * page.height() * perTwip * m_stretchY / 100 + Gap * (g.height() + 1));
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Expects a painter already scaled to twips with its origin at the page corner, as both the screen
// and print paths set up.
void Preview::paintRunningText(QPainter &painter, const QSizeF &pageSize) const
{
    if (header.isEmpty())
        return;
    const QStringList parts = header.split(u'|');
    const QFont font = twipsFont(QStringLiteral("Tahoma"), 8, false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double height = font.pixelSize() * 1.3;
    const double top = std::max(0.0, marginTop - height - 120);
    const QRectF line(marginLeft, top, pageSize.width() - marginLeft - marginRight, height);
    const Qt::Alignment aligns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // Missing parts leave their position blank, and parts after the third are ignored.
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        drawTextLine(painter, line, aligns[i] | Qt::AlignVCenter, parts[i]);
}

void Preview::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), backColor);
    if (m_pages.empty())
        return;
    const QSize g = grid();
    const QSizeF page = docPageSize();
    const double perTwip = logicalDpiX() / 1440.0;
    const double sx = perTwip * m_zoom / 100, sy = perTwip * m_stretchY / 100;
    const double pw = page.width() * sx, ph = page.height() * sy;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < g.width() * g.height(); ++i) {
        const int index = m_first + i;
        if (index >= pageCount())
            break;
        // Pages fill the grid row by row: in the three-column grid, i = 4 is the second column of
        // the second row. Subtracting the scroll value moves the page against the scroll
        // direction.
        const double x = Gap + (i % g.width()) * (pw + Gap) - horizontalScrollBar()->value();
        const double y = Gap + (i / g.width()) * (ph + Gap) - verticalScrollBar()->value();
        // The shadow goes first, so the white page covers all but its right and bottom edges.
        painter.fillRect(QRectF(x + 3, y + 3, pw, ph), QColor(64, 64, 64));
        painter.fillRect(QRectF(x, y, pw, ph), Qt::white);
        // Each page sets its own origin, scale and clip; without the restore the next page's would
        // be applied on top of them.
        painter.save();
        painter.translate(x, y);
        painter.scale(sx, sy);
        // Set after the scaling, so the rectangle is in twips and cuts off content that runs over
        // the page edge.
        painter.setClipRect(QRectF(QPointF(0, 0), page));
        paintPage(painter, m_pages[index]);
        paintRunningText(painter, page);
        painter.restore();
    }
}

void Preview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    fit();
}

void Preview::scrollContentsBy(int, int)
{
    // Page positions are computed from the scroll bars while painting, so a repaint is all that
    // scrolling needs.
    viewport()->update();
}

void Preview::keyPressEvent(QKeyEvent *event)
{
    // Printable characters are announced and go no further; the navigation keys below are reached
    // only by keys without printable text.
    if (!event->text().isEmpty() && event->text()[0].isPrint()) {
        int character = event->text()[0].unicode();
        emit characterTyped(character);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageDown:
        // Moves by a full grid and leaves the limits to setPreviewPage: with six pages shown and
        // ten in all, page 1 leads to 7, then to 10.
        setPreviewPage(previewPage() + pagesShown());
        break;
    case Qt::Key_PageUp:
        setPreviewPage(previewPage() - pagesShown());
        break;
    case Qt::Key_Home:
        setPreviewPage(1);
        break;
    case Qt::Key_End:
        setPreviewPage(pageCount());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void Preview::applySetupToPrinter()
{
    m_printer.setPageOrientation(m_orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer.setPageSize(pageSizeOf(m_paperSize));
    // Margins are held in twips and 20 make a point: 1440 becomes 72 points, one inch.
    m_printer.setPageMargins(QMarginsF(marginLeft / 20, marginTop / 20, marginRight / 20, marginBottom / 20),
                             QPageLayout::Point);
    m_printer.setDocName(documentName);
    if (const auto source = paperSourceOf(paperBin))
        m_printer.setPaperSource(*source);
    if (const auto mode = duplexOf(duplex))
        m_printer.setDuplex(*mode);
    if (const auto mode = colorModeOf(colorMode))
        m_printer.setColorMode(*mode);
    if (const auto dpi = resolutionOf(printQuality))
        m_printer.setResolution(*dpi);
}

// A snapshot for comparison. It must be taken after applySetupToPrinter and before the dialog, or
// the stored codes' own effect would look like the user's change.
Preview::PrinterChoice Preview::printerChoice() const
{
    return {m_printer.paperSource(), m_printer.duplex(), m_printer.colorMode(), m_printer.resolution()};
}

void Preview::readSetupFromPrinter(const PrinterChoice &before)
{
    // Only what the user changed in the dialog replaces a code: a code the printer
    // cannot express, or one of several codes with the same effect, stays as stored.
    const PrinterChoice now = printerChoice();
    if (now.source != before.source)
        paperBin = binCodeOf(now.source);
    if (now.duplex != before.duplex)
        duplex = duplexCodeOf(now.duplex);
    if (now.color != before.color)
        colorMode = colorCodeOf(now.color);
    // A changed resolution is stored as plain dots per inch, which resolutionOf accepts as a
    // positive code, so a quality of -3 changed to 1200 becomes 1200, not -4.
    if (now.resolution != before.resolution)
        printQuality = now.resolution;
    const QPageLayout layout = m_printer.pageLayout();
    // Orientation, paper and margins are read back without a comparison, so they are replaced
    // after every accepted dialog.
    m_orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    m_paperSize = paperCodeOf(layout.pageSize());
    const QMarginsF m = layout.margins(QPageLayout::Point);
    // Rounded to whole twips, so the conversion to points and back leaves no fractions in the
    // margins.
    marginLeft = std::round(m.left() * 20);
    marginTop = std::round(m.top() * 20);
    marginRight = std::round(m.right() * 20);
    marginBottom = std::round(m.bottom() * 20);
    fit();
}

bool Preview::pageSetupDialog()
{
    applySetupToPrinter();
    const PrinterChoice before = printerChoice();
    QPageSetupDialog dialog(&m_printer, this);
    // On cancel the stored setup is untouched, although the printer object has already received
    // it.
    if (m_runDialog(dialog) != QDialog::Accepted)
        return false;
    readSetupFromPrinter(before);
    return true;
}

bool Preview::printDialog()
{
    applySetupToPrinter();
    const PrinterChoice before = printerChoice();
    QPrintDialog dialog(&m_printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setMinMax(1, std::max(1, pageCount()));
    // Clears the range and copies of an earlier run, so the dialog does not open with them.
    m_printer.setFromTo(0, 0);
    m_printer.setCopyCount(1);
    if (m_runDialog(dialog) != QDialog::Accepted)
        return false;
    readSetupFromPrinter(before);
    m_copies = m_printer.copyCount();
    // A range counts only when the dialog chose one and gave a first page; otherwise fromPage and
    // toPage follow the document.
    m_allPages = !(m_printer.printRange() == QPrinter::PageRange && m_printer.fromPage() > 0);
    m_from = m_printer.fromPage();
    m_to = m_printer.toPage();
    // The copies are printed by the caller as separate runs, not by the printer.
    m_printer.setCopyCount(1);
    return true;
}

void Preview::printPages(int from, int to)
{
    // The range is cut to the pages that exist; if none remain, no print job is started.
    from = std::max(1, from);
    to = std::min(to, pageCount());
    if (from > to)
        return;
    // Applied again because the setup may have changed since a dialog, or no dialog was shown.
    applySetupToPrinter();
    // The loop below already selects the pages, so the printer is given no range of its own.
    m_printer.setFromTo(0, 0);
    QPainter painter;
    if (!painter.begin(&m_printer)) {
        emit error(482, QStringLiteral("The printer \"%1\" cannot be started.").arg(m_printer.printerName()));
        return;
    }
    // Read after the setup, which can change the resolution. At 600 dots per inch the scale is 600
    // / 1440, so 1440 twips cover 600 dots.
    const double scale = m_printer.resolution() / 1440.0;
    painter.scale(scale, scale);
    for (int p = from; p <= to; ++p) {
        // A new sheet is requested only between pages, as begin() supplies the first one; asking
        // every time would add a blank sheet.
        if (p > from && !m_printer.newPage())
            break;
        paintPage(painter, m_pages[p - 1]);
        paintRunningText(painter, docPageSize());
    }
    // Checked before the painter ends, so that a cancelled job is reported as error 5 and not as a
    // printer failure.
    if (m_printer.printerState() == QPrinter::Aborted) {
        painter.end();
        emit error(5, QStringLiteral("Printing was canceled"));
        return;
    }
    // end() stands first in the condition so that it runs in every case and finishes the job.
    if (!painter.end() || m_printer.printerState() == QPrinter::Error)
        emit error(482, QStringLiteral("The printer \"%1\" reported an error.").arg(m_printer.printerName()));
}

void Preview::startDocument(QSizeF pageSize)
{
    // The pages shown stay until the first new one arrives.
    m_doc.reset();
    // Held apart from m_docPage, because the old pages are still drawn at their own size.
    m_nextPage = pageSize;
}

void Preview::addPage(const Page &page)
{
    // A null m_doc marks the first page of a new rendering. The empty document put in its place
    // makes later calls append instead of clearing again.
    if (!m_doc) {
        m_doc = std::make_shared<const Document>();
        m_pages.clear();
        m_docPage = m_nextPage;
    }
    m_pages.push_back(page);
    emit pageAdded();
    if (m_pages.size() == 1) {
        updateScrollBars();
        viewport()->update();
    }
}

void Preview::finishDocument(std::shared_ptr<const Document> doc)
{
    // After a failed rendering nothing is replaced, and pages that had already arrived stay
    // visible.
    if (!doc)
        return;
    m_doc = doc;
    m_pages = doc->pages; // with the page counts filled in
    m_docPage = doc->pageSize;
    // The new document may be shorter: index 8 in a document of five pages becomes 4, and without
    // pages it becomes 0.
    m_first = std::clamp(m_first, 0, std::max(0, pageCount() - 1));
    fit();
    viewport()->update();
    emit pagesChanged();
}

}
