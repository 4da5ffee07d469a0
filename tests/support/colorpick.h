#pragma once

#include "tests/support/modalrunnerfor.h"
#include "tests/support/typetext.h"

#include <QAbstractSpinBox>
#include <QColor>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Picks a colour in the colour dialog as a user does: types its HTML name
// ("#rrggbb") into the dialog's field for it and clicks OK. Answers the
// dialog's result.
inline int PickColor(QColorDialog& dialog, const QColor& color)
{
    dialog.show();
    QLineEdit* html = nullptr;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            html = edit;
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (!html || !buttons) {
        ADD_FAILURE() << "the colour dialog shows no field for the colour's name or no OK";
        dialog.reject();
        return dialog.result();
    }
    html->setFocus();
    html->selectAll();
    TypeText(html, color.name());
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    dialog.hide();
    return dialog.result();
}

// The colour dialogs that open while it lives are answered with color
// (every other dialog goes on as before); counts them.
class ColorPicks {
public:
    explicit ColorPicks(QColor color) : color_(color)
    {
        previous_ = SetModalRunnerFor<QColorDialog>([this](QColorDialog& dialog) {
            ++shown_;
            return PickColor(dialog, color_);
        });
    }
    ~ColorPicks() { SetModalRunner(std::move(previous_)); }
    ColorPicks(const ColorPicks&) = delete;
    ColorPicks& operator=(const ColorPicks&) = delete;

    void SetColor(QColor color) { color_ = color; }
    int Shown() const { return shown_; }

private:
    QColor color_;
    TModalRunner previous_;
    int shown_ = 0;
};
