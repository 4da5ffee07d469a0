#pragma once

#include "libmain/filter/gui/formfltrow.h"

#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The field properties window of a grid's current line, shown, with its
// controls found by their names.
class FormFltRowDriver {
protected:
    void OpenProperties(TFltGrid* grid)
    {
        form = std::make_unique<TFormFltRow>();
        form->SetGrid(grid);
        form->show();
    }
    template <class T>
    T* Control(const char* name)
    {
        auto* control = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Clicks the box of a check box (its label may end well before the
    // middle of a wide control).
    void Tick(const char* name)
    {
        auto* box = Control<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }
    bool PanelShown(const char* panel) { return !Control<QWidget>(panel)->isHidden(); }

    std::unique_ptr<TFormFltRow> form;
};
