/*
 * Checks that a tool bar wraps its buttons into rows, and that its layout comes to rest instead of
 * showing and hiding buttons without end. A helper builds a window with a bar of numbered buttons,
 * and an event filter counts their show and hide events while the posted events are run. The
 * geometry is looked at only after the bar has settled.
 */
#include "libmain/comp/lwtoolbar.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts how often the bar's buttons are shown or hidden.
class ShowHideCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            ++count;
        return false;
    }
};

struct WrappingBar {
    QWidget window;
    TLwToolBar* bar;

    explicit WrappingBar(int buttons)
    {
        auto* layout = new QVBoxLayout(&window);
        // The stretch takes the spare height, so the bar gets no more than its rows need.
        layout->addStretch(1);
        bar = new TLwToolBar(QStringLiteral("Панель"), &window);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        for (int i = 0; i < buttons; ++i)
            bar->addAction(QStringLiteral("Кнопка номер %1").arg(i + 1));
        layout->addWidget(bar);
    }

    QList<QWidget*> Buttons() const
    {
        QList<QWidget*> result;
        for (QAction* action : bar->actions())
            if (action->isVisible())
                result << bar->widgetForAction(action);
        return result;
    }
};

// Lets the posted events run until none are left, at most a number of rounds.
bool Settles(ShowHideCounter& counter)
{
    for (int round = 0; round < 20; ++round) {
        counter.count = 0;
        QApplication::processEvents();
        QApplication::processEvents();
        if (counter.count == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(LwToolBar, items_that_do_not_fit_one_row_wrap_and_the_bar_settles_after_a_relayout)
{
    WrappingBar w(10);
    w.window.resize(560, 300);
    w.window.show();
    ShowHideCounter counter;
    for (QWidget* b : w.Buttons())
        b->installEventFilter(&counter);
    ASSERT_TRUE(Settles(counter));

    // Something asks the bar to lay itself out again, as a changed child
    // does: the bar must come to rest with every button shown in its rows.
    QApplication::postEvent(w.bar, new QEvent(QEvent::LayoutRequest));
    EXPECT_TRUE(Settles(counter));
    w.window.resize(400, 300);
    EXPECT_TRUE(Settles(counter));

    const QList<QWidget*> buttons = w.Buttons();
    // Taller than two buttons means that the ten buttons take more than two rows at a width of
    // 400.
    EXPECT_GT(w.bar->height(), buttons.first()->height() * 2);
    for (QWidget* b : buttons) {
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        EXPECT_TRUE(w.bar->rect().contains(b->geometry())) << qPrintable(static_cast<QToolButton*>(b)->text());
    }
    // QToolBar shows this button of its own when items do not fit. With wrapping it has nothing to
    // offer, so it may be absent or hidden.
    auto* extension = w.bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(!extension || !extension->isVisible());
}

TEST(LwToolBar, a_hidden_action_leaves_no_button_and_a_shown_one_gets_its_place_back)
{
    WrappingBar w(10);
    w.window.resize(560, 300);
    w.window.show();
    ShowHideCounter counter;
    ASSERT_TRUE(Settles(counter));
    QAction* third = w.bar->actions().at(2);
    third->setVisible(false);
    // The bar must settle after each change, since the buttons behind the third one move up and
    // later back again.
    ASSERT_TRUE(Settles(counter));
    EXPECT_FALSE(w.bar->widgetForAction(third)->isVisible());
    third->setVisible(true);
    ASSERT_TRUE(Settles(counter));
    EXPECT_TRUE(w.bar->widgetForAction(third)->isVisible());
    EXPECT_TRUE(w.bar->rect().contains(w.bar->widgetForAction(third)->geometry()));
}
