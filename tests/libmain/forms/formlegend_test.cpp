/*
 * Feeds one fixed list of records to the legend window and checks how many labels come out, how
 * they look and where they stand. The first two tests fill a TFormLegend directly; the last goes
 * through ShowLegendWindow, with ModalSteps acting as the user, so it must be started before that
 * blocking call.
 */
#include "libmain/forms/formlegend.h"
#include "tests/support/modalsteps.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The fourth record has no text and ends the legend, so the fifth, which has text, must not
// appear.
QList<TLegendRecord> Records()
{
    return {{QStringLiteral("Уволен"), clRed, clYellow, fsBold},
            {QStringLiteral("В отпуске\r\nпо уходу"), clYellow, clBlack, 0},
            {QStringLiteral("Совместитель"), clWindow, clWindowText, fsItalic},
            {QString(), clWindow, clWindowText, 0},
            {QStringLiteral("Не показывается"), clWindow, clWindowText, 0}};
}

TEST(Legend, shows_the_entries_up_to_the_first_without_text_each_in_its_colours)
{
    TFormLegend legend;
    legend.FillLegend(Records(), 50);
    const QList<QLabel*> labels = legend.Labels();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Уволен"));
    EXPECT_EQ(labels[0]->palette().color(QPalette::Window), ToQColor(clRed));
    EXPECT_EQ(labels[0]->palette().color(QPalette::WindowText), ToQColor(clYellow));
    EXPECT_TRUE(labels[0]->font().bold());
    EXPECT_TRUE(labels[2]->font().italic());
    EXPECT_EQ(labels[0]->geometry(), QRect(8, 4, legend.Panel1()->width() - 12, 20));
    // Labels are 4 apart: the first ends at 4 + 20 = 24, so the second starts at 28; its two lines
    // take 46, and 28 + 46 + 4 = 78.
    EXPECT_EQ(labels[1]->geometry().top(), 28);
    EXPECT_EQ(labels[1]->height(), 46);
    EXPECT_EQ(labels[2]->geometry().top(), 78);
    // QRect::bottom() is top + height - 1, hence the + 1 before the margin of 12.
    EXPECT_EQ(legend.Panel1()->height(), labels[2]->geometry().bottom() + 1 + 12);
    EXPECT_EQ(legend.height(), legend.Panel1()->height() + 28);
}

TEST(Legend, stops_at_the_highest_index_and_keeps_its_height)
{
    TFormLegend legend;
    // The limit is an index and is included, so 0 still gives one label.
    legend.FillLegend(Records(), 0);
    EXPECT_EQ(legend.Labels().size(), 1);
    legend.show();
    const int height = legend.height();
    legend.resize(legend.width() + 100, height + 200);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(legend.height(), height);
    EXPECT_EQ(legend.Labels()[0]->width(), legend.Panel1()->width() - 12);
}

TEST(Legend, is_shown_modally_with_its_labels_and_closes_on_escape)
{
    QStringList seen;
    ModalSteps user;
    user.Then(QStringLiteral("FormLegend"), [&](QWidget* window) {
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible())
                seen << label->text();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    user.Start();
    ShowLegendWindow(Records(), 50);
    EXPECT_TRUE(user.Finished());
    // The entry of two lines shows as two lines.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Уволен"), QStringLiteral("В отпуске\nпо уходу"),
                                 QStringLiteral("Совместитель")}));
}

} // namespace
