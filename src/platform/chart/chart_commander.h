#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolBar>

class QPrintPreviewDialog;
class QPrinter;
namespace ctl {
class MessageService;
class ModalRunner;
}

namespace chart {

class Chart;

// The chart's print preview: a modal print-preview dialog under its own title that
// pages the chart, fitted to the page, onto the chosen printer.
class ChartPreviewer : public QObject {
    Q_OBJECT

public:
    explicit ChartPreviewer(ctl::ModalRunner &modals, QObject *parent = nullptr);

    void setChart(Chart *chart) { m_chart = chart; }
    Chart *chart() const { return m_chart; }
    void setTitle(const QString &title) { m_title = title; }
    const QString &title() const { return m_title; }

    // Shows the preview modally; nothing without a chart.
    void showPreview();
    // Draws the chart on one page of the printer.
    void printOn(QPrinter &printer);

private:
    ctl::ModalRunner &m_modals;
    QPointer<Chart> m_chart;
    QString m_title;
};

// The chart's command toolbar. Its buttons are given as a list of command codes, in
// order, code 1 standing for a separator:
//   0 Reset View, 2 Zoom In, 3 Zoom Out, 4 Scroll Left, 5 Scroll Right,
//   7 Show Legend (on and off), 8 Copy (the picture to the clipboard),
//   9 Save Picture (a PNG file), 10 Print Preview, 11 Smooth Drawing (on and off).
// Unknown codes give no button. The commands act on the chart bound to it and open
// its previewer.
class ChartCommander : public QToolBar {
    Q_OBJECT

public:
    ChartCommander(ctl::MessageService &messages, QWidget *parent = nullptr);

    void setButtons(const QList<int> &codes);
    const QList<int> &buttons() const { return m_codes; }
    void setChart(Chart *chart) { m_chart = chart; }
    void setPreviewer(ChartPreviewer *previewer) { m_previewer = previewer; }
    // The button of a command code; null when the toolbar has none.
    QAction *commandAction(int code) const;

private:
    void run(int code, bool checked);

    ctl::MessageService &m_messages;
    QList<int> m_codes;
    QPointer<Chart> m_chart;
    QPointer<ChartPreviewer> m_previewer;
};

}
