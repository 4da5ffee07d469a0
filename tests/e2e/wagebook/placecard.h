#pragma once

#include "tests/e2e/wagebook/firstmonth.h"

#include "payroll/refs/gui/zpplacewindows.h"
#include "tests/support/listclicks.h"

#include <QListWidget>

// The administrator at Wagebook over the organisation's database, as its
// owner, whom its first start registered with every payroll right: the
// places are his to set up ("Справочники" > "Список расчетных мест",
// shown to the database's administrators alone). A play starts him in a
// process of his own for the step (StartPlaceCard), and names the RUZ he
// chooses on the card of the place "Главная касса" and the users he ticks
// there.
class AdministratorsPlaceCard : public FirstMonth {
protected:
    // "Справочники" > "Список расчетных мест", the place's row, "Изменить":
    // on the card the RUZ chosen from its list and each user ticked in
    // "Доступ пользователей" (a click on his name, Space), F2. What the
    // card's users list showed ticked before the save.
    QStringList SetUpThePlace(const QString& ruz, const QStringList& users)
    {
        QStringList ticked;
        Menu("NRef229");
        auto* places = qobject_cast<TZpPlaceGrid*>(BookList());
        EXPECT_NE(places, nullptr);
        if (!places)
            return ticked;
        ClickListRow(*places, ListRowOf(*places, QStringLiteral("Name"), QStringLiteral("Главная касса")));
        bool saved = false;
        clerk_.On(QStringLiteral("ZpPlaceForm"), [&](QWidget* w) {
            auto* card = qobject_cast<TZpPlaceForm*>(w);
            ASSERT_NE(card, nullptr);
            QApplication::setActiveWindow(card);
            if (!ruz.isEmpty())
                Clerk::Pick(card, "ERuz", ruz);
            QListWidget* list = card->Users();
            for (const QString& user : users) {
                const QList<QListWidgetItem*> found = list->findItems(user, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << user.toStdString();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
                if (found.first()->checkState() != Qt::Checked)
                    QTest::keyClick(list, Qt::Key_Space);
                EXPECT_EQ(found.first()->checkState(), Qt::Checked) << user.toStdString();
            }
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->checkState() == Qt::Checked)
                    ticked << list->item(i)->text();
            Shot(*card, "administrator-place-card");
            QApplication::setActiveWindow(card);
            Clerk::Key(card, Qt::Key_F2);
            saved = !card->isVisible();
        });
        PressTool(places, "BtnChange");
        EXPECT_TRUE(saved);
        places->close();
        return ticked;
    }
};
using DISABLED_AdministratorsPlaceCard = AdministratorsPlaceCard;
