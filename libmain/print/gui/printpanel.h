#pragma once

#include <QFrame>

class QPainter;

// A panel whose contents are printed as a band of a report (a report's
// title or footer): white, with a single border on the screen. Report
// windows put labels on it; the border and background are not printed.
class TPrintPanel : public QFrame {
    Q_OBJECT

public:
    explicit TPrintPanel(QWidget* parent = nullptr);

    // The band's height on a device of dpi dots per inch.
    int PrintHeight(int dpi) const;
    // Draws the panel's labels (their texts in their fonts, places and
    // alignments, scaled from the screen to the device) and renders any
    // other child widget, from the top left of at; answers the band's
    // height in device units.
    int PaintBand(QPainter& painter, const QPoint& at) const;
};
