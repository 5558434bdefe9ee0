#pragma once

#include "chart.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFont>
#include <QStringList>

// The labels of the category axis the chart's drawing made, in order, and the font
// they are drawn in: a bar, line or point chart's labels along the bottom, a radar's
// around it. Read through Qt Charts itself, so the test target links it.
struct DrawnCategories {
    QStringList labels;
    QFont font;
};

inline DrawnCategories drawnCategories(const chart::Chart &c)
{
    DrawnCategories drawn;
    auto *view = c.drawing() ? qobject_cast<QChartView *>(c.drawing()->widget()) : nullptr;
    if (!view)
        return drawn;
    for (QAbstractAxis *a : view->chart()->axes()) {
        if (auto *bar = qobject_cast<QBarCategoryAxis *>(a))
            drawn = {bar->categories(), bar->labelsFont()};
        else if (auto *angles = qobject_cast<QCategoryAxis *>(a))
            drawn = {angles->categoriesLabels(), angles->labelsFont()};
    }
    return drawn;
}
