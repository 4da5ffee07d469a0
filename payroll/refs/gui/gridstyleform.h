#pragma once

#include "libmain/comp/lwcolor.h"

#include <QDialog>
#include <QFrame>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class TCustomGridStyle;
struct TStyleItem;

// One row kind in "Выделение": a preview of its caption, the kind of
// highlight, the colour and the font style.
class TGridStyleFrame : public QFrame {
    Q_OBJECT

public:
    explicit TGridStyleFrame(QWidget* parent = nullptr);

    void SetItem(const TStyleItem& item);
    // Colour, style and kind back into the item.
    void StoreTo(TStyleItem& item) const;

    TColor Color() const { return color_; }
    int StyleBits() const { return style_; }
    int Kind() const { return kind_; }
    QLabel* Preview() const { return preview_; }

private:
    void ReadControls();
    void ShowHighlight();
    void ChooseColor();

    QLabel* preview_;
    QComboBox* cbType_;
    QLabel* sample_;
    QList<QCheckBox*> styleBoxes_;
    TColor color_ = clWindowText;
    int style_ = 0;
    int kind_ = 0;
};

// The dialog "Выделение": one frame per row kind of a style, and
// "По умолчанию" (F10), which returns every kind to its defaults and closes
// as OK. OK writes the frames back into the style and saves it.
class TDistTypeCfgForm : public QDialog {
    Q_OBJECT

public:
    explicit TDistTypeCfgForm(TCustomGridStyle& style, QWidget* parent = nullptr);

    // Runs the dialog modally over the style; true when closed with OK.
    static bool Run(TCustomGridStyle& style);

    TGridStyleFrame* Frame(int index) const { return frames_.value(index); }

private:
    void SetDefaults();
    void StoreStyle();

    TCustomGridStyle& style_;
    QList<TGridStyleFrame*> frames_;
};
