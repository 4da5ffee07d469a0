#pragma once

#include "libmain/forms/gridtools.h"

// The list window with a classic window menu: the commands of the standard
// list window arranged as "Настройка" (style, auto width, save report, wide
// cursor), "Поиск", "Выделение", "Окна" and "Печать", without the file menu
// and the sum button of the menu bar. Every menu item has operation 0 in
// its tag, so rights never hide one; F3 and Alt+F3 search as in the standard
// window; the grid shows no cell tips.
class TGridToolBar : public TGridTools {
    Q_OBJECT

public:
    explicit TGridToolBar(QWidget* parent = nullptr);
};
