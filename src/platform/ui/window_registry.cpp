#include "window_registry.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>

namespace ctl {

QWidget *findForm(const QString &name)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
    }
    return nullptr;
}

bool isFormLoaded(const QString &name)
{
    return findForm(name) != nullptr;
}

}
