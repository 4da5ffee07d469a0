#include "payroll/absence/gui/jpanel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/shots.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with a folding panel of three controls between two others, as the
// registry card lays out its blocks; the second control is hidden.
class JPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 260);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(new QLabel(QStringLiteral("Выше панели")));
        panel = new TJPanel;
        panel->SetCaption(QStringLiteral("Освобождение от работы"));
        panel->SetMinCaption(QStringLiteral("Первая запись освобождения от работы"));
        panel->SetMinButton(true);
        panel->setMinimumHeight(120);
        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(4, 22, 4, 4);
        for (const char* name : {"eDoctor", "eDoctorRole", "eDocId"}) {
            auto* edit = new QLineEdit(panel);
            edit->setObjectName(QString::fromLatin1(name));
            inner->addWidget(edit);
        }
        children = panel->findChildren<QLineEdit*>();
        layout->addWidget(panel);
        layout->addWidget(new QLabel(QStringLiteral("Ниже панели")));
        panel->OnMinimize = [this](TJPanel* sender) { events << sender->Minimized(); };
    }
    void Show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        children[1]->hide();
    }
    QPoint Button() const { return panel->ButtonRect().center(); }
    int Visible() const
    {
        int n = 0;
        for (QLineEdit* child : children)
            n += child->isVisible() ? 1 : 0;
        return n;
    }

    std::unique_ptr<QWidget> window;
    TJPanel* panel = nullptr;
    QList<QLineEdit*> children;
    QList<bool> events;
};

} // namespace

// A click on the button folds the panel to 19 pixels with its children
// hidden; another opens it with all of them shown, also the one hidden
// before.
TEST_F(JPanelTest, the_button_folds_and_opens_the_panel_with_its_children)
{
    Show();
    const int height = panel->height();
    ASSERT_GE(height, 120);
    EXPECT_EQ(Visible(), 2);
    QTest::mouseClick(panel, Qt::LeftButton, {}, Button());
    QApplication::processEvents();
    EXPECT_TRUE(panel->Minimized());
    EXPECT_EQ(panel->height(), TJPanel::kMinSize);
    EXPECT_EQ(Visible(), 0);
    Shot(*window, "jpanel_folded");

    QTest::mouseClick(panel, Qt::LeftButton, {}, Button());
    QApplication::processEvents();
    EXPECT_FALSE(panel->Minimized());
    EXPECT_EQ(panel->height(), height);
    EXPECT_EQ(Visible(), 3);
    Shot(*window, "jpanel_open");
    EXPECT_EQ(events, (QList<bool>{true, false}));

    // Setting the state it already has changes nothing and tells no one.
    panel->SetMinimized(false);
    EXPECT_EQ(events.size(), 2);
}

// Only a press and a release both on the button toggle; moving out releases
// the pressed look, moving back presses it again.
TEST_F(JPanelTest, a_click_that_ends_outside_the_button_does_not_toggle)
{
    Show();
    const QPoint outside = panel->ButtonRect().bottomRight() + QPoint(20, 20);
    QTest::mousePress(panel, Qt::LeftButton, {}, Button());
    EXPECT_TRUE(panel->ButtonPressed());
    QMouseEvent away(QEvent::MouseMove, outside, panel->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(panel, &away);
    EXPECT_FALSE(panel->ButtonPressed());
    QTest::mouseRelease(panel, Qt::LeftButton, {}, outside);
    EXPECT_FALSE(panel->Minimized());
    EXPECT_TRUE(events.isEmpty());

    QTest::mousePress(panel, Qt::LeftButton, {}, Button());
    QApplication::sendEvent(panel, &away);
    QMouseEvent back(QEvent::MouseMove, Button(), panel->mapToGlobal(Button()), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(panel, &back);
    EXPECT_TRUE(panel->ButtonPressed());
    QTest::mouseRelease(panel, Qt::LeftButton, {}, Button());
    EXPECT_TRUE(panel->Minimized());
    EXPECT_FALSE(panel->ButtonPressed());

    // A click beside the button, or on a panel without the button, does nothing.
    QTest::mouseClick(panel, Qt::LeftButton, {}, outside);
    EXPECT_TRUE(panel->Minimized());
    panel->SetMinButton(false);
    QTest::mouseClick(panel, Qt::LeftButton, {}, Button());
    EXPECT_TRUE(panel->Minimized());
}

// A panel made to fold its width does so; its orientation is fixed once shown.
TEST_F(JPanelTest, the_orientation_is_set_while_the_form_is_built_only)
{
    panel->SetMinOrientation(TJPanel::clHorizontal);
    Show();
    const int width = panel->width();
    panel->SetMinOrientation(TJPanel::clVertical);
    EXPECT_EQ(panel->MinOrientation(), TJPanel::clHorizontal);
    panel->SetMinimized(true);
    QApplication::processEvents();
    EXPECT_EQ(panel->width(), TJPanel::kMinSize);
    EXPECT_GE(panel->height(), 120);
    panel->SetMinimized(false);
    QApplication::processEvents();
    EXPECT_EQ(panel->width(), width);
}
