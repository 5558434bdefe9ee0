#pragma once

#include "document.h"

#include <QAbstractScrollArea>
#include <QPrinter>

#include <functional>
#include <memory>

class QDialog;

namespace rpt {

// The print preview: shows the pages a report renders into it, at a zoom in percent
// or fitted to the window, holds the page setup the report lays out on, and prints
// page ranges. Sizes in twips.
class Preview : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum ZoomMode { Percentage = 0, Thumbnail = 1, TwoPages = 2, WholePage = 3, PageWidth = 4, Stretch = 5 };

    explicit Preview(QWidget *parent = nullptr);
    ~Preview() override;

    // Page setup. The codes of bin, duplex, TrueType, quality and colour are kept as
    // given and handed to the printer where Qt's printing expresses them (page_setup.h;
    // TrueType never); a printer dialog's choice replaces only the codes of what the
    // user changed.
    // 1 portrait, 2 landscape: the codes report definitions store (0 is taken as portrait).
    int orientation() const { return m_orientation; }
    void setOrientation(int orientation);
    int paperSize() const { return m_paperSize; }
    void setPaperSize(int code);
    int paperBin = 0, duplex = 0, trueType = 0, printQuality = 0, colorMode = 0;
    // The printer by name; throws db::Error when there is no such printer, and keeps
    // the one it had. The empty name is the workstation's default printer.
    void setDevice(const QString &name);
    QString device() const;
    double marginLeft = 1440, marginTop = 1440, marginRight = 1440, marginBottom = 1440;
    double pageWidth() const;
    double pageHeight() const;
    QColor backColor = QColor(128, 128, 128);

    // Document
    int pageCount() const { return int(m_pages.size()); }
    const Page *page(int number) const; // 1-based; null outside the document
    int previewPage() const { return m_first + 1; }
    void setPreviewPage(int number);
    int pagesShown() const;
    double zoom() const { return m_zoom; }
    void setZoom(double percent); // back to percentage zoom
    int zoomMode() const { return m_mode; }
    void setZoomMode(int mode);
    QString documentName;
    // The running page text "left|centre|right", printed in the top margin of every page.
    QString header;

    // Dialogs: true when the user confirmed. The page setup then holds the choice; the
    // print dialog's copies and page range are read afterwards.
    bool pageSetupDialog();
    bool printDialog();
    int copies() const { return m_copies; }
    // With every page chosen the range follows the document, also when it was laid
    // out again after the dialog.
    int fromPage() const { return m_allPages ? 1 : m_from; }
    int toPage() const { return m_allPages ? pageCount() : m_to; }
    // Prints the pages without a dialog, as one job.
    void printPages(int from, int to);
    QPrinter &printer() { return m_printer; }
    // How the dialogs are shown (exec by default); tests answer them here.
    void setDialogRunner(std::function<int(QDialog &)> runner) { m_runDialog = std::move(runner); }

    // The report renders into the preview through these.
    void startDocument(QSizeF pageSize);
    void addPage(const Page &page);
    // The finished document (null when the rendering failed: the pages shown before stay).
    void finishDocument(std::shared_ptr<const Document> doc);

signals:
    void pageAdded();
    void pagesChanged(); // the page count or the displayed page
    void zoomChanged();
    void error(int code, const QString &description);
    // A character typed while the preview has the focus; setting it to 0 swallows it.
    void characterTyped(int &character);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF docPageSize() const;
    // The printer's settings that the codes of bin, duplex, colour and quality stand for.
    struct PrinterChoice {
        QPrinter::PaperSource source;
        QPrinter::DuplexMode duplex;
        QPrinter::ColorMode color;
        int resolution;
    };
    void applySetupToPrinter();
    PrinterChoice printerChoice() const;
    void readSetupFromPrinter(const PrinterChoice &before);
    void fit();
    void updateScrollBars();
    void paintRunningText(QPainter &painter, const QSizeF &pageSize) const;
    QSize grid() const; // pages across and down

    std::vector<Page> m_pages;
    std::shared_ptr<const Document> m_doc;
    QSizeF m_docPage;
    QSizeF m_nextPage;
    QPrinter m_printer;
    int m_orientation = 1;
    int m_paperSize = 1;
    int m_first = 0;
    double m_zoom = 100;
    double m_stretchY = 100;
    int m_mode = Percentage;
    int m_copies = 1, m_from = 1, m_to = 1;
    bool m_allPages = false;
    std::function<int(QDialog &)> m_runDialog;
};

}
