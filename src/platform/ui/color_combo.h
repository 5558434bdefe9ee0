#pragma once

#include <QColor>
#include <QComboBox>

#include <optional>

namespace ctl {

// The colour picker of the settings dialog: a pick-only list of colours, each shown
// as a swatch. Colours are Windows colour values, a long whose lowest byte is red,
// then green, then blue (0x00BBGGRR), as the settings table stores them.
class ColorCombo : public QComboBox {
    Q_OBJECT

public:
    explicit ColorCombo(QWidget *parent = nullptr);

    // Adds a colour at the end of the list.
    void addColor(long color);
    long colorAt(int index) const;
    // The selected colour; nothing while no colour is selected.
    std::optional<long> selectedColor() const;
    // Selects the colour when the list holds it and returns true; otherwise the
    // selection stays as it was. Selecting by code raises no colorPicked.
    bool setSelectedColor(long color);

    static QColor toQColor(long color);
    static long fromQColor(const QColor &color);

signals:
    // The user picked a colour from the list.
    void colorPicked(long color);
};

}
