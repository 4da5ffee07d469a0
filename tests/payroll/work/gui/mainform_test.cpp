#include "payroll/work/gui/mainform.h"

#include "libmain/forms/lwformlist.h"
#include "payroll/work/gui/formseldefault.h"
#include "payroll/work/gui/payrollcommands.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

class MainFormTest : public WgbkStartTest {
protected:
    void TearDown() override
    {
        CloseForm();
        WgbkStartTest::TearDown();
    }
    void CloseForm()
    {
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        EndStart();
    }
    // The main window over a workstation started by it, as the program does.
    TMainForm& Open(QStringList switches = {})
    {
        PrepareArm(std::move(switches));
        form_ = std::make_unique<TMainForm>();
        EXPECT_TRUE(form_->StartArm());
        return *form_;
    }
    QString Text(const char* name) { return form_->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    bool Shown(const char* name)
    {
        QAction* item = form_->Item(QString::fromLatin1(name));
        return item && item->isVisible();
    }

    std::unique_ptr<TMainForm> form_;
};

TEST_F(MainFormTest, the_status_bar_shows_a_fresh_users_current_values)
{
    Remember(1);
    TMainForm& form = Open();
    EXPECT_EQ(Text("ECurClc"), QStringLiteral("Расчет: Не определен"));
    EXPECT_EQ(Text("ePodr"), QStringLiteral("Подр.: Не определено"));
    EXPECT_EQ(Text("ECalcMY"), QStringLiteral("Период: Март 2024"));
    EXPECT_EQ(Text("EShuser"), QStringLiteral("Пользователь: kassir"));
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Главная касса"));
    EXPECT_EQ(Text("PMess"), QStringLiteral("RUZ-1 (Центральный)"));
    EXPECT_FALSE(form.findChild<QToolBar*>(QStringLiteral("ButtonBar"))->isEnabled());
}

TEST_F(MainFormTest, choosing_current_values_from_the_menu_changes_the_status_bar_and_the_settings)
{
    db_.Connection().Exec(QStringLiteral("INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 3, 'kassir')"));
    Remember(1);
    TMainForm& form = Open();
    bool shown = false;
    // The dialog as the user meets it, answered with the keyboard and the mouse.
    SelectCurrentValuesHook() = [&] {
        TFormSelDefault dialog;
        dialog.show();
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Текущие значения"));
        EXPECT_EQ(dialog.PlaceBox()->currentText(), QStringLiteral("Главная касса"));
        EXPECT_EQ(dialog.PlaceBox()->count(), 3); // none, and the two granted places
        QTest::keyClick(dialog.PlaceBox(), Qt::Key_Down);
        QTest::keyClick(dialog.CalcBox(), Qt::Key_Down);
        QTest::keyClick(dialog.PodrBox(), Qt::Key_Down);
        QTest::mouseClick(dialog.SelectAlwaysBox(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        if (dialog.result() != QDialog::Accepted)
            return false;
        dialog.ApplyChoice();
        return true;
    };
    form.Item(QStringLiteral("nSelCurClc"))->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Вторая"));
    EXPECT_EQ(Text("ECalcMY"), QStringLiteral("Период: Апрель 2024"));
    EXPECT_EQ(Text("ECurClc"), QStringLiteral("Расчет: Основной"));
    EXPECT_EQ(Text("ePodr"), QStringLiteral("Подр.: Управление"));
    EXPECT_EQ(ini_->ReadInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 0), 3);
    EXPECT_FALSE(usr_->ReadBool(QStringLiteral("ПараметрыПользователя"), QStringLiteral("ZpSelectDefaultAll"), true));
}

TEST_F(MainFormTest, cancelling_the_current_values_from_the_menu_changes_nothing)
{
    Remember(1);
    TMainForm& form = Open();
    SelectCurrentValuesHook() = [&] {
        TFormSelDefault dialog;
        dialog.show();
        QTest::keyClick(dialog.PlaceBox(), Qt::Key_Down);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result() == QDialog::Accepted;
    };
    form.Item(QStringLiteral("nSelCurClc"))->trigger();
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Главная касса"));
    EXPECT_EQ(ini_->ReadInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 0), 1);
}

TEST_F(MainFormTest, the_period_close_and_the_branch_imports_follow_the_branch_and_the_import_right)
{
    struct Case {
        int branch;
        bool importRight;
        bool closeShown;
        QStringList added; // after "Импорт данных", in order
    };
    const Case cases[] = {
        {1, true, false, {}},
        {20, true, true, {QStringLiteral("Импорт данных из RUZ")}},
        {100, true, true, {QStringLiteral("Загрузка УВО из EXCEL"), QStringLiteral("Импорт данных из RUZ")}},
        {100, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.branch);
        SCOPED_TRACE(c.importRight);
        db_.Connection().Exec(QStringLiteral("UPDATE RkcRegion SET Code=%1; DELETE FROM UsrRights;").arg(c.branch));
        Grant("Восстановление системных настр");
        if (c.importRight)
            Grant("Импорт RUZ");
        TMainForm& form = Open();
        EXPECT_EQ(Shown("nCloseCalcMY"), c.closeShown);
        EXPECT_EQ(form.Item(QStringLiteral("nCloseCalcMY"))->text(), QStringLiteral("Закрытие периода "));
        const QList<QAction*> items = form.Menu(QStringLiteral("NSettings"))->actions();
        const qsizetype import = items.indexOf(form.Item(QStringLiteral("NImport")));
        QStringList added;
        for (qsizetype i = import + 1; i < items.size() && items[i]->text() != QStringLiteral("Настройка Excel отчетов"); ++i)
            added << items[i]->text();
        EXPECT_EQ(added, c.added);
        CloseForm();
    }
}

TEST_F(MainFormTest, items_behind_rights_show_only_with_them)
{
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp) VALUES ('Перевод на пласт. карточки',"
        " 'Вагебук', 2, 'Нет доступа;Просмотр;Добавление;Изменение;Удаление', 'Нет доступа', 0)"));
    Open();
    EXPECT_FALSE(Shown("nBankExport"));
    EXPECT_FALSE(Shown("nSaveSets"));
    EXPECT_FALSE(Shown("NExportDate"));
    EXPECT_FALSE(Shown("nRestoreSets"));
    EXPECT_FALSE(Shown("NImport"));
    EXPECT_FALSE(Shown("BtnChgCOU"));
    CloseForm();

    db_.Connection().Exec(QStringLiteral("UPDATE DefRights SET DefVal='Просмотр' WHERE Name='Перевод на пласт. карточки'"));
    Grant("Сохранение системных настроек");
    Grant("Изменение доступов к RUZ");
    Open();
    EXPECT_TRUE(Shown("nBankExport"));
    EXPECT_TRUE(Shown("nSaveSets"));
    EXPECT_TRUE(Shown("NExportDate"));
    EXPECT_FALSE(Shown("nRestoreSets"));
    EXPECT_TRUE(Shown("BtnChgCOU"));
}

TEST_F(MainFormTest, the_menu_bar_holds_the_payroll_menus_and_items_without_a_window_stay_disabled)
{
    TMainForm& form = Open();
    QStringList bar;
    for (QAction* a : form.menuBar()->actions())
        if (a->isVisible())
            bar << a->text().remove(u'&');
    EXPECT_EQ(bar.mid(0, 8), (QStringList{QStringLiteral("Картотека"), QStringLiteral("Приказы"),
                                          QStringLiteral("Задания"), QStringLiteral("Ведомости"),
                                          QStringLiteral("Результаты"), QStringLiteral("Отчеты"),
                                          QStringLiteral("Справочники"), QStringLiteral("Настройка")}));
    // The framework's configuration items close the payroll's settings menu.
    EXPECT_FALSE(bar.contains(QStringLiteral("Конфигурация")));
    const QList<QAction*> settings = form.Menu(QStringLiteral("NSettings"))->actions();
    ASSERT_GE(settings.size(), 2);
    EXPECT_EQ(settings[settings.size() - 2]->text(), QStringLiteral("Общий стиль..."));
    EXPECT_EQ(settings.constLast()->text(), QStringLiteral("Параметры печати таблиц"));
    EXPECT_FALSE(form.Item(QStringLiteral("nAllZdn"))->isEnabled());
    EXPECT_EQ(form.Item(QStringLiteral("nAllZdn"))->text(), QStringLiteral("Список заданий"));
    EXPECT_TRUE(form.Item(QStringLiteral("nSelCurClc"))->isEnabled());
    EXPECT_TRUE(form.Item(QStringLiteral("nLstNu"))->isEnabled());
    EXPECT_FALSE(Shown("nBuh"));
    EXPECT_FALSE(Shown("NHelpProg"));
    // A book that is not registered adds no item to "Справочники".
    for (QAction* a : form.RefMenu()->actions())
        EXPECT_NE(a->data().toInt(), 229);
}

TEST_F(MainFormTest, a_window_registered_for_an_item_opens_from_it)
{
    int runs = 0;
    RegisterPayrollCommand(QStringLiteral("nCalcSet"), [&](QWidget* main) {
        EXPECT_NE(qobject_cast<TMainForm*>(main), nullptr);
        ++runs;
    });
    TMainForm& form = Open();
    EXPECT_TRUE(form.Item(QStringLiteral("nCalcSet"))->isEnabled());
    form.Item(QStringLiteral("nCalcSet"))->trigger();
    UnregisterPayrollCommand(QStringLiteral("nCalcSet"));
    EXPECT_EQ(runs, 1);
}

TEST_F(MainFormTest, the_close_of_a_period_stores_the_month_the_user_picks)
{
    db_.Connection().Exec(QStringLiteral("UPDATE RkcRegion SET Code=20"));
    TMainForm& form = Open();
    auto previous = AskCloseMonthHook();
    TDateTime offered;
    AskCloseMonthHook() = [&](TDateTime& month) {
        offered = month;
        month = TDateTime::FromDate(2024, 1, 1);
        return true;
    };
    ZpCalcMYClose() = TDateTime::FromDate(2023, 12, 1).Value();
    form.Item(QStringLiteral("nCloseCalcMY"))->trigger();
    AskCloseMonthHook() = previous;
    EXPECT_EQ(offered, TDateTime::FromDate(2023, 12, 1));
    EXPECT_EQ(ZpCalcMYClose(), TDateTime::FromDate(2024, 1, 1).Value());
    EXPECT_EQ(ini_->ReadDate(QStringLiteral("Общая"), QStringLiteral("ZpCalcMYClose"), TDateTime()),
              TDateTime::FromDate(2024, 1, 1));
    ZpCalcMYClose() = 0;
}

TEST_F(MainFormTest, switch_m_opens_windows_as_children_of_the_main_window)
{
    // Any window class the form list knows will do.
    const TLwFormClass childClass = FormClassOf<QLabel>();
    {
        TMainForm& form = Open();
        EXPECT_FALSE(form.IsMultiWindow());
        EXPECT_TRUE(form.findChild<QToolBar*>(QStringLiteral("MDIBar"))->isHidden());
        CloseForm();
    }
    TMainForm& form = Open({QStringLiteral("/m")});
    ASSERT_TRUE(form.IsMultiWindow());
    EXPECT_FALSE(form.findChild<QToolBar*>(QStringLiteral("MDIBar"))->isHidden());
    QWidget* child = form.OpenChild(childClass);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(form.MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(form.MdiArea()->subWindowList()[0]->widget(), child);
    // Asked again, the same window comes back.
    EXPECT_EQ(form.OpenChild(childClass), child);
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);
    GetFormList()->CloseOwnedForms(&form);
}

} // namespace
