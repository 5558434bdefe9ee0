#pragma once

#include "drop_down.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

// The controls the tabbed record windows are built of, each carrying the object name
// the program knows it by.
namespace ctl {

template <typename Widget>
Widget *named(Widget *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

inline QLineEdit *textBox(QWidget *parent, const QString &name, int maxLength = 0)
{
    auto *box = named(new QLineEdit(parent), name);
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    return box;
}

inline QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &tip,
                                  QStyle::StandardPixmap picture)
{
    auto *b = named(new QToolButton(parent), name);
    b->setToolTip(tip);
    b->setIcon(parent->style()->standardIcon(picture));
    return b;
}

// The label of the control bound to `column`, named "lbl_" and the column; its caption
// comes later, from the column's field translation.
inline QLabel *columnLabel(QWidget *parent, const QString &column)
{
    return named(new QLabel(parent), QStringLiteral("lbl_") + column);
}

// The picture button beside a date box that opens the window's date pop-up.
inline QToolButton *calendarPictureButton(QWidget *parent, const QString &name)
{
    return pictureButton(parent, name, QStringLiteral("Calendar Control"), QStyle::SP_FileDialogDetailedView);
}

inline DropDown *dropDown(QWidget *parent, const QString &name)
{
    return named(new DropDown(parent), name);
}

// A push button that Enter does not press: Enter moves on in a record window.
inline QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

// A label and its control (and the button beside it) on one line of a form.
inline void addRow(QFormLayout *form, QLabel *label, QWidget *control, QWidget *beside = nullptr)
{
    if (!beside) {
        form->addRow(label, control);
        return;
    }
    auto *line = new QHBoxLayout;
    line->addWidget(control, 1);
    line->addWidget(beside);
    form->addRow(label, line);
}

}
