#pragma once

#include <QIcon>
#include <QPixmap>

// The main window's toolbar pictures, drawn in code so that the program needs no
// image files: 1 computer, 2 keyboard, 3 software folder with a disc, 4 books,
// 5 user, 6 first-aid kit with a question mark, 7 telephone, 8 writing pad, 9 notes,
// 10 chart. Any other number gives an empty picture.
namespace toolbarPictures {

QPixmap picture(int number, int size = 64);
QIcon icon(int number);

}
