#pragma once

#include "admin/gui/formmain.h"
#include "admin/gui/gridlocked.h"
#include "admin/gui/rightslists.h"
#include "admin/gui/userslists.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltgridrow.h"
#include "libmain/filter/gui/fltinplace.h"
#include "libmain/forms/formdataset.h"
#include "tests/admin/gui/admstart.h"
#include "tests/admin/serverdatabases.h"
#include "tests/e2e/clerk.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

// The administrator's hands on Gatehouse's lists, whichever database they
// show: the buttons of a list's bar, its rows by a field, a user's rights
// ("Доступы" > "Пользователи", "Изменить доступ") and a value given to one
// of them in the card "Доступ".
class GatehouseHands {
protected:
    // Clicks the button of the list's bar that stands for the action.
    static void Press(TGridTools& list, QAction* action)
    {
        ASSERT_NE(action, nullptr);
        QWidget* button = list.ButtonBar()->widgetForAction(action);
        ASSERT_TRUE(button && button->isEnabled()) << action->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The row whose field holds the value; -1 when none.
    static int RowOf(TFormDataSet& list, const QString& field, const QString& value)
    {
        return ListRowOf(list, field, value);
    }
    // "Доступы" > "Пользователи" opens on the rows that have a login: the
    // groups show once the administrator switches the filter's line "Есть
    // вх.идентификатор" off ("Фильтр" (Shift+F2), Down to the line, F3,
    // "Применить").
    static void ShowRowsWithoutLogin(Clerk& clerk, TGridUsrList& users)
    {
        ASSERT_NE(users.LoginFilter(), nullptr);
        ASSERT_TRUE(users.LoginFilter()->IsOn());
        bool applied = false;
        clerk.On(QStringLiteral("FltForm"), [&applied](QWidget* w) {
            auto* form = qobject_cast<TFltForm*>(w);
            ASSERT_NE(form, nullptr);
            TFltGrid* grid = form->Grid();
            // Keys go to the line's editor while it is shown.
            const auto keys = [grid]() -> QWidget* {
                return grid->Editor()->isVisible() ? static_cast<QWidget*>(grid->Editor()) : grid;
            };
            const auto title = [grid] {
                const int line = grid->CurrentLine();
                return line >= 0 && line < grid->VisibleCount() ? grid->VisibleRow(line)->Field()->Title() : QString();
            };
            for (int step = 0; step < grid->VisibleCount() && title() != QStringLiteral("Есть вх.идентификатор");
                 ++step)
                QTest::keyClick(keys(), Qt::Key_Down);
            ASSERT_EQ(title(), QStringLiteral("Есть вх.идентификатор"));
            QTest::keyClick(keys(), Qt::Key_F3);
            Clerk::Click(form, "ButOk");
            applied = true;
        });
        users.Grid()->setFocus();
        QTest::keyClick(users.Grid(), Qt::Key_F2, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_TRUE(applied) << "no filter window";
        EXPECT_FALSE(users.LoginFilter()->IsOn());
    }
    static QString Cell(TFormDataSet& list, int row, const QString& field)
    {
        const TLwDataSet* data = list.GetDataSet();
        return data->RowText(row, data->FieldIndex(field)).trimmed();
    }
    // The rights of the users' list row whose field holds the value
    // ("Изменить доступ").
    static TGridUsrRight* RightsOf(TGridUsrList& users, const QString& field, const QString& value)
    {
        const int row = RowOf(users, field, value);
        EXPECT_GE(row, 0) << value.toStdString();
        ClickListRow(users, row);
        Press(users, users.BtnRights());
        TGridUsrRight* rights = users.Rights();
        EXPECT_NE(rights, nullptr);
        return rights;
    }
    // The row of the right of the group in a user's rights; -1 when none.
    static int RightRow(TGridUsrRight& rights, const QString& path, const QString& name)
    {
        for (int row = 0; row < rights.GetDataSet()->RowCount(); ++row)
            if (Cell(rights, row, QStringLiteral("Path")) == path && Cell(rights, row, QStringLiteral("Name")) == name)
                return row;
        return -1;
    }
    // Gives the set right of the group the values: its row, "Изменить",
    // in the card's check list each value ticked and every other one
    // cleared, "OK".
    static void GiveSetRight(Clerk& clerk, TGridUsrRight& rights, const QString& path, const QString& name,
                             const QStringList& values)
    {
        const int row = RightRow(rights, path, name);
        ASSERT_GE(row, 0) << path.toStdString() << " / " << name.toStdString();
        ClickListRow(rights, row);
        bool answered = false;
        clerk.On(QStringLiteral("FormDefRigh"), [values, &answered](QWidget* card) {
            auto* checks = Clerk::Find<QListWidget>(card, "EChecks");
            ASSERT_NE(checks, nullptr);
            ASSERT_TRUE(checks->isVisible());
            for (int i = 0; i < checks->count(); ++i) {
                QListWidgetItem* item = checks->item(i);
                QTest::mouseClick(checks->viewport(), Qt::LeftButton, {}, checks->visualItemRect(item).center());
                if ((item->checkState() == Qt::Checked) != values.contains(item->text()))
                    QTest::keyClick(checks, Qt::Key_Space);
            }
            Clerk::Click(card, "BtnOk");
            answered = true;
        });
        Clerk::PressTool(&rights, "BtnChange");
        EXPECT_TRUE(answered) << "no card \"Доступ\" for " << name.toStdString();
    }
};

// The administrator at Gatehouse's main window over the organisation's
// database on the central server, as its owner: the payroll's books as a
// clerk's first month finds them (a place, a calculation, the calendar, the
// salary characteristic, two persons of the staff book and a third whom
// nobody hires, Кузнецов, entered there by mistake), but no clerk yet.
// The logins and groups the administrator makes live on the whole server:
// each gets a name of this run's own and is dropped at the end.
class AdministratorsDesk : public AdmStartTest, protected GatehouseHands {
protected:
    void SetUp() override
    {
        AdmStartTest::SetUp();
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING;"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '01', 'Главная касса', 1, '2024-03-01');"
            "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной');"
            "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (1, 'П', 'Пятидневка');"
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt) VALUES (3, 'Окл', 'Оклад', 3, 0);"
            "SELECT setval(pg_get_serial_sequence('zpdefprz', 'id'), 100);"
            "INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('Prz', 'OKL', 3);"
            "INSERT INTO RefWithC (Code, UsrCode, Name, Shifr, Path, Type)"
            " VALUES (13, 13, 'Основная', 'О', '\\', 'ZPGROUPS');"
            "SELECT setval(pg_get_serial_sequence('refwithc', 'code'), 100);"
            "INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (15, 'М', 'Местный');"
            "SELECT setval(pg_get_serial_sequence('buhsrcfin', 'id'), 100);"
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic) VALUES"
            " (700, '7001', 'Смирнов', 'Павел', 'Олегович'), (701, '7002', 'Белова', 'Ольга', 'Ивановна'),"
            " (702, '7003', 'Кузнецов', 'Игорь', 'Петрович')"));
    }
    void TearDown() override
    {
        // A window nobody planned for was closed by the clerk's hands: the
        // play missed what the administrator sees.
        EXPECT_TRUE(clerk_.Surprises().isEmpty()) << clerk_.Surprises().join(u',').toStdString();
        EXPECT_TRUE(clerk_.AllDone()) << clerk_.Pending().join(u',').toStdString();
        AdmStartTest::TearDown();
        // A copy of the database holds grants to the logins: it goes first.
        for (const QString& name : std::as_const(copies_))
            server_.Admin().Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(name)));
        for (const QString& name : std::as_const(roles_))
            db_.Connection().Exec(
                QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1) THEN "
                               "EXECUTE format('DROP OWNED BY %I', %1); "
                               "EXECUTE format('DROP ROLE %I', %1); END IF; END $$")
                    .arg(PgQuoteLiteral(name)));
    }
    // A name of this run for a login or group of the server.
    QString RoleName(const QString& base)
    {
        roles_ << base + QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        return roles_.last();
    }
    // The list window the menu item opened in the frame.
    template <class List>
    List* OpenList(const char* item)
    {
        Choose(item);
        auto* list = qobject_cast<List*>(
            form_->MdiArea()->activeSubWindow() ? form_->MdiArea()->activeSubWindow()->widget() : nullptr);
        EXPECT_NE(list, nullptr) << item;
        return list;
    }
    // "Блокировки" is a window of its own the administrator closes again:
    // the play runs while it is shown.
    void WithLocks(const std::function<void(TGridLocked&)>& play)
    {
        bool ran = false;
        const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
            auto* list = qobject_cast<TGridLocked*>(&window);
            EXPECT_NE(list, nullptr);
            if (list) {
                list->resize(1000, 300);
                list->show();
                if (QTest::qWaitForWindowExposed(list))
                    play(*list);
                list->hide();
            }
            ran = true;
            return int(QDialog::Rejected);
        });
        Choose("nLock");
        SetModalRunner(previous);
        EXPECT_TRUE(ran);
    }
    QString Text(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    QString Text(const QString& sql, const QStringList& params)
    {
        QVariantList values;
        for (const QString& p : params)
            values << p;
        return db_.Connection().ExecParams(sql, values).TextAt(0, 0);
    }

    Clerk clerk_;
    ServerDatabases server_;
    QStringList roles_;
    QStringList copies_;
};
