#pragma once

#include "tests/e2e/wagebook/monthplay.h"

#include "libmain/util/periods.h"
#include "platform/pg/pgconnection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>

// A new organisation: its administrator made an empty database on the
// central server and starts Wagebook on it for the first time. Nothing is
// written into the database but by the program: its first start creates
// the tables and what a new database holds, and the clerk does the rest from
// the windows.
class FirstStart : public MonthPlay {
protected:
    FirstStart() : MonthPlay(EmptyDatabase())
    {
        firstStart_ = true;
        calcName_ = QStringLiteral("Основной расчет");
    }
    ~FirstStart() override
    {
        try {
            PgConnection admin;
            admin.Open(TestDatabase::ServerParams());
            admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(db_.Name())));
        } catch (...) {
            // The test server goes with its folder after the run anyway.
        }
    }
    // A database without the suite's schema, as a central server's
    // administrator makes it before the first start of a program.
    static QString EmptyDatabase()
    {
        const QString name = QStringLiteral("lwt_first_%1").arg(QCoreApplication::applicationPid());
        PgConnection admin;
        admin.Open(TestDatabase::ServerParams());
        admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(name)));
        admin.Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(name)));
        return name;
    }
    void Seed() override {}
    // What "Текущие значения" offers, taken as it is with "OK".
    void AnswerCurrentValues(QWidget* dialog) override
    {
        for (const char* name : {"eCalc", "ePlace", "ePodr"})
            if (auto* box = Clerk::Find<QComboBox>(dialog, name))
                offered_ << box->currentText();
        Clerk::Click(dialog, "BtnOk");
    }
    // Adds a row to the book that the item of "Справочники" opens: Ins in
    // its list, the card's code and name, F2.
    void AddToBook(const char* item, const char* card, const QString& shifr, const QString& name)
    {
        clerk_.On(QString::fromLatin1(card), [=](QWidget* c) {
            Clerk::Type(c, "eShifr", shifr);
            Clerk::Type(c, "eName", name);
            Clerk::Key(c, Qt::Key_F2);
        });
        Menu(item);
        TGridSpr* list = BookList();
        ASSERT_NE(list, nullptr) << item;
        list->Grid()->setFocus();
        Clerk::Key(list->Grid(), Qt::Key_Insert);
        list->close();
    }
    // The first day of the month, as the clerk types a date.
    QString Day(int day) const
    {
        return QDate(month_.year(), month_.month(), day).toString(QStringLiteral("dd.MM.yyyy"));
    }
    // The month as the status bar names it.
    static QString Period(QDate month)
    {
        return QStringLiteral("Период: %1 %2").arg(MonthName(month.month())).arg(month.year());
    }
    // The person of the staff book ("Справочники" > "Сотрудники", Ins).
    void AddPerson(const QString& tabNum, const QString& family, const QString& name, const QString& patronymic)
    {
        clerk_.On(QStringLiteral("FormEmpCou"), [=](QWidget* card) {
            Clerk::Type(card, "eShifr", tabNum);
            Clerk::Type(card, "eName", family);
            Clerk::Type(card, "eName1", name);
            Clerk::Type(card, "eName2", patronymic);
            Clerk::Key(card, Qt::Key_F2);
        });
        Menu("NRef3");
        TGridSpr* staff = BookList();
        ASSERT_NE(staff, nullptr);
        staff->Grid()->setFocus();
        Clerk::Key(staff->Grid(), Qt::Key_Insert);
        staff->close();
    }
    // The employee group typed on the card's step of the first hiring is
    // not in the groups' book yet: the book comes up to choose from, and
    // the clerk adds the group there (Ins) and chooses it (Enter).
    void AddGroupWhenAsked()
    {
        clerk_.On(QStringLiteral("GridRefUserCode"), [this](QWidget* window) {
            auto* groups = qobject_cast<TGridSpr*>(window);
            ASSERT_NE(groups, nullptr);
            clerk_.On(QStringLiteral("FormRefUserCode"), [](QWidget* card) {
                Clerk::Type(card, "eShifr", QStringLiteral("О"));
                Clerk::Type(card, "eName", QStringLiteral("Основная"));
                Clerk::Key(card, Qt::Key_F2);
            });
            QApplication::setActiveWindow(groups);
            groups->Grid()->setFocus();
            Clerk::Key(groups->Grid(), Qt::Key_Insert);
            EXPECT_EQ(Clerk::Column(groups->Grid(), Clerk::ColumnOf(groups->Grid(), QStringLiteral("Наименование"))),
                      QStringList{QStringLiteral("Основная")});
            Clerk::Key(groups->Grid(), Qt::Key_Return);
        });
    }

    QStringList offered_;
    QDate month_;
};
