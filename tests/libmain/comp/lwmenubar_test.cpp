/*
 * Checks that a menu bar places and paints its items correctly after one of them changes while
 * shown. Each case changes the second item of a visible bar, makes the same change in another bar
 * while its window is hidden, and compares item rectangles and pictures of the two. A last test
 * measures directly that a wider item pushes its neighbour along. Events are processed after a
 * change, since layout and repainting may wait for the event loop.
 */
#include "libmain/comp/lwmenubar.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A window with a bar of four menus, shown and laid out.
struct BarWindow {
    QWidget window;
    // Owned by the window, which is its parent.
    TLwMenuBar* bar;
    // Actions in the order of the titles, so index 1 is the item that gets changed and index 2 the
    // one after it.
    std::vector<QAction*> items;

    explicit BarWindow(const QString& styleSheet = QString())
    {
        window.setStyleSheet(styleSheet);
        auto* layout = new QVBoxLayout(&window);
        bar = new TLwMenuBar(&window);
        // A native bar would be drawn by the platform outside this window, leaving no geometry or
        // picture to compare.
        bar->setNativeMenuBar(false);
        layout->setMenuBar(bar);
        layout->addStretch(1);
        for (const char* title : {"Файл", "Поиск", "Выделение", "Печать"})
            items.push_back(bar->addMenu(QString::fromUtf8(title))->menuAction());
        window.resize(500, 200);
        window.show();
        QApplication::processEvents();
    }

    std::vector<QRect> Rects() const
    {
        std::vector<QRect> rects;
        // A hidden action gives an empty rectangle, so the list keeps one entry per item.
        for (QAction* item : items)
            rects.push_back(bar->actionGeometry(item));
        return rects;
    }

    QImage Picture() const { return bar->grab().toImage(); }
};

struct BarChange {
    // Serves as the test's name suffix, so it is limited to letters, digits and underscores.
    const char* name;
    const char* styleSheet;
    std::function<void(QAction* item)> change;
};

void PrintTo(const BarChange& change, std::ostream* os)
{
    *os << change.name;
}

class MenuBarChange : public testing::TestWithParam<BarChange> {};

// Painted in memory, so the test depends on no image file or icon theme.
QIcon SomeIcon()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    return QIcon(picture);
}

// The bar after a change of its second item while shown places and paints
// its items as a bar made with the item so changed from the start.
TEST_P(MenuBarChange, lays_out_and_paints_as_a_bar_made_so)
{
    const BarChange& change = GetParam();
    const QString sheet = QString::fromLatin1(change.styleSheet);
    BarWindow changed(sheet);
    change.change(changed.items[1]);
    QApplication::processEvents();

    BarWindow made(sheet);
    // The constructor has already shown the window, so it is hidden for the change; showing it
    // again then presents the item in its new state.
    made.window.hide();
    change.change(made.items[1]);
    made.window.show();
    QApplication::processEvents();

    // Rectangles catch a layout that was not redone, the picture catches an item painted in its
    // old state.
    EXPECT_EQ(changed.Rects(), made.Rects());
    EXPECT_EQ(changed.Picture(), made.Picture());
}

INSTANTIATE_TEST_SUITE_P(
    TLwMenuBar, MenuBarChange,
    testing::Values(
        BarChange{"disabled", "", [](QAction* item) { item->setEnabled(false); }},
        BarChange{"disabled_and_enabled_again", "",
                  [](QAction* item) {
                      // Both changes come before events are processed, so the bar must end up as
                      // if nothing had happened.
                      item->setEnabled(false);
                      item->setEnabled(true);
                  }},
        BarChange{"retitled_longer", "", [](QAction* item) { item->setText(QStringLiteral("Поиск по всем полям")); }},
        BarChange{"hidden", "", [](QAction* item) { item->setVisible(false); }},
        BarChange{"in_bold", "",
                  [](QAction* item) {
                      // Works on a copy of the item's font, which takes effect only when set back.
                      QFont font = item->font();
                      font.setBold(true);
                      item->setFont(font);
                  }},
        BarChange{"given_an_icon", "", [](QAction* item) { item->setIcon(SomeIcon()); }},
        BarChange{"disabled_under_a_sheet_that_widens_disabled_items", "QMenuBar::item:disabled { padding: 4px 30px; }",
                  [](QAction* item) { item->setEnabled(false); }}),
    [](const testing::TestParamInfo<BarChange>& info) { return std::string(info.param.name); });

// Disabling an item under a sheet that widens disabled items moves the items
// after it: the bar is laid out again, not only repainted.
TEST(TLwMenuBar, moves_the_next_item_when_a_sheet_widens_a_disabled_one)
{
    BarWindow window(QStringLiteral("QMenuBar::item:disabled { padding: 4px 30px; }"));
    // The left edge of the third item depends on the width of the second, so it shows whether the
    // bar was laid out again.
    const int before = window.bar->actionGeometry(window.items[2]).left();
    window.items[1]->setEnabled(false);
    QApplication::processEvents();
    EXPECT_GT(window.bar->actionGeometry(window.items[2]).left(), before);
}

} // namespace
