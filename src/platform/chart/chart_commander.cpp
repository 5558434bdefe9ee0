#include "chart_commander.h"

#include "chart.h"
#include "message_service.h"
#include "platform_services.h"
#include "window_size.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace chart {

namespace {

// The preview's opening size: a landscape page at about two thirds of its size beside
// the preview's toolbar, as on the design screen of 800 by 600 pixels.
const QSize PreviewTwips(11400, 8400);

struct Command {
    int code;
    const char *caption;
    bool checkable;
};

const Command Commands[] = {
    {0, "Reset View", false},     {2, "Zoom In", false},      {3, "Zoom Out", false},
    {4, "Scroll Left", false},    {5, "Scroll Right", false}, {7, "Show Legend", true},
    {8, "Copy", false},           {9, "Save Picture", false}, {10, "Print Preview", false},
    {11, "Smooth Drawing", true},
};

const Command *command(int code)
{
    for (const Command &c : Commands)
        if (c.code == code)
            return &c;
    return nullptr;
}

}

ChartPreviewer::ChartPreviewer(ctl::ModalRunner &modals, QObject *parent) : QObject(parent), m_modals(modals) {}

void ChartPreviewer::showPreview()
{
    if (!m_chart)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dialog(&printer, m_chart->window());
    dialog.setObjectName(QStringLiteral("TeePreviewer1"));
    dialog.setWindowTitle(m_title);
    // Opened as large as a page needs to be read, within the screen.
    ctl::setDesignSize(dialog, PreviewTwips);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printOn(*p); });
    m_modals.runModal(dialog);
}

void ChartPreviewer::printOn(QPrinter &printer)
{
    if (!m_chart)
        return;
    QPainter painter(&printer);
    // The painter's origin is the printable area's corner.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    m_chart->paintOn(painter, QRect(QPoint(0, 0), printable.size()));
}

ChartCommander::ChartCommander(ctl::MessageService &messages, QWidget *parent) : QToolBar(parent), m_messages(messages)
{
}

void ChartCommander::setButtons(const QList<int> &codes)
{
    clear();
    m_codes = codes;
    for (int code : codes) {
        if (code == 1) {
            addSeparator();
            continue;
        }
        const Command *c = command(code);
        if (!c)
            continue;
        QAction *action = addAction(QLatin1String(c->caption));
        action->setData(code);
        action->setCheckable(c->checkable);
        // The chart starts drawn smoothly.
        action->setChecked(code == 11);
        connect(action, &QAction::triggered, this, [this, code](bool checked) { run(code, checked); });
    }
    // Every command stays in view: the window holding the bar opens wide enough for all
    // of them rather than folding the last behind the extension arrow.
    setMinimumWidth(sizeHint().width());
}

QAction *ChartCommander::commandAction(int code) const
{
    const QList<QAction *> all = actions();
    for (QAction *a : all)
        if (!a->isSeparator() && a->data().toInt() == code)
            return a;
    return nullptr;
}

void ChartCommander::run(int code, bool checked)
{
    if (!m_chart)
        return;
    // The pyramid is painted without the drawing: the view changes and the legend
    // are only the drawing's.
    ChartDrawing *drawing = m_chart->drawing();
    ChartDrawing *shown = m_chart->seriesKind() == SeriesKind::Pyramid ? nullptr : drawing;
    const auto change = [shown](ViewChange change) {
        if (shown)
            shown->changeView(change);
    };
    switch (code) {
    case 0:
        change(ViewChange::Reset);
        break;
    case 2:
        change(ViewChange::ZoomIn);
        break;
    case 3:
        change(ViewChange::ZoomOut);
        break;
    case 4:
        change(ViewChange::ScrollLeft);
        break;
    case 5:
        change(ViewChange::ScrollRight);
        break;
    case 7:
        if (shown)
            shown->setLegendVisible(checked);
        break;
    case 8:
        QApplication::clipboard()->setImage(m_chart->renderImage(m_chart->size()));
        break;
    case 9:
        if (const auto path = m_messages.saveFile(QStringLiteral("Save Picture"), QStringLiteral("PNG Picture (*.png)|*.png"),
                                                  QStringLiteral("graph.png")))
            m_chart->renderImage(m_chart->size()).save(*path, "PNG");
        break;
    case 10:
        if (m_previewer)
            m_previewer->showPreview();
        break;
    case 11:
        if (drawing)
            drawing->setSmooth(checked);
        break;
    default:
        break;
    }
}

}
