/*
 * Exercises the filter window through its menu, combo box, buttons and keys: stored
 * configurations, auto-save, reset, a refused field, cancel and apply, hidden fields and
 * embedding. Tests of stored configurations call StoreConfigs, then LoadFltConfig, and only then
 * OpenForm, because the window shows what the filter holds when it opens. Outcomes are read from
 * the filter's fields, which the window edits directly, and from the filter file opened anew.
 * Windows that block the test are played by ModalSteps, and message or input dialogs take answers
 * queued beforehand.
 */
#include "libmain/filter/gui/fltform.h"

#include "libmain/filter/fltinilist.h"
#include "libmain/filter/gui/formfltrow.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/filter/gui/fltgridfixture.h"
#include "tests/libmain/filter/gui/flttyping.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The filter of the grid tests under the key "Список", with a filter file
// and a user settings file of its own.
class FltFormTest : public FltGridTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Both files are in place before the base SetUp runs and are withdrawn only after the base
        // TearDown.
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        UseFltIniFile(FltFile());
        FltGridTest::SetUp();
        // The file's sections take their names from Ident: "Список" holds the list of
        // configurations and "Empty_Список" the unnamed one.
        filter->SetIdent(QStringLiteral("Список"));
        filter->Title = QStringLiteral("Сотрудники (Фильтр)");
    }
    void TearDown() override
    {
        // The window points at the base fixture's filter, so it is destroyed before that fixture
        // is torn down.
        form.reset();
        FltGridTest::TearDown();
        UseFltIniFile(QString());
        SetUserSettings(nullptr);
    }
    QString FltFile() const { return dir.filePath(QStringLiteral("test.flt")); }

    // Two configurations stored in the file, as a former run of the program
    // left them: "Мои" (Фамилия = "Ив") and "Все" (Сумма от 5), the second
    // one the default.
    void StoreConfigs()
    {
        // The load comes first: after it the list must hold an entry for this Ident, although no
        // configuration has been stored yet.
        ASSERT_TRUE(LoadFltConfig(filter.get()));
        TIniFltItem* item = IniFltList().FindSection(QStringLiteral("Список"));
        ASSERT_NE(item, nullptr);
        name->SetRowText(0, QStringLiteral("Ив"));
        ASSERT_TRUE(item->SaveConfig(filter.get(), item->AddConfig(QStringLiteral("Мои"))));
        // SaveConfig stores the filter's current values, so the name is emptied before the second
        // configuration is saved; otherwise "Все" would carry "Ив" as well.
        name->SetRowText(0, QString());
        sum->SetRowText(0, QStringLiteral("5"));
        ASSERT_TRUE(item->SaveConfig(filter.get(), item->AddConfig(QStringLiteral("Все"))));
        // The index counts stored configurations from 0, so 1 is "Все".
        item->SetDefaultIndex(1);
        ASSERT_TRUE(item->WriteSection());
        // The sum is switched off and the file set anew, so that a test gets the default's values
        // from its own LoadFltConfig and not from what the saving left behind.
        sum->SetChecked(0, false);
        UseFltIniFile(FltFile());
        filter->SetIdent(QStringLiteral("Список"));
    }
    void OpenForm()
    {
        // The base fixture's grid works on the same filter; it goes first, so that the window's
        // own grid is the only one.
        grid.reset();
        form = std::make_unique<TFltForm>();
        form->SetFilter(filter.get());
        form->show();
        form->activateWindow();
        // The tests send keys to the window's editor and depend on focus, so they wait until the
        // window is really active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QApplication::processEvents();
    }
    QStringList ComboItems() const
    {
        QStringList items;
        for (int i = 0; i < form->ConfigCombo()->count(); ++i)
            items << form->ConfigCombo()->itemText(i);
        return items;
    }
    // Item and Button look up by object name and give null for an unknown one, so the names here
    // must match those set in the window.
    QAction* Item(const char* name) { return form->FltMenu()->findChild<QAction*>(QString::fromLatin1(name)); }
    QPushButton* Button(const char* name) { return form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Types into the value of the line with the title.
    void TypeInto(const QString& title, const QString& text) { TypeInto(form.get(), title, text); }
    // The static form serves the ModalSteps lambdas, which get their window as an argument:
    // ExecFltDialog opens a window of its own, not the one in form.
    static void TypeInto(TFltForm* f, const QString& title, const QString& text) { TypeIntoFltLine(f, title, text); }

    // Declared first and so destroyed last, after the settings object whose file lies in this
    // directory.
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TFltForm> form;
};

} // namespace

TEST_F(FltFormTest, lists_the_configurations_with_the_default_marked_and_selected)
{
    StoreConfigs();
    ASSERT_TRUE(LoadFltConfig(filter.get()));
    EXPECT_FALSE(name->IsOn());
    EXPECT_EQ(sum->GetRowText(0), QStringLiteral("от 5")) << "the default was applied";
    OpenForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Сотрудники (Фильтр)"));
    EXPECT_EQ(ComboItems(), (QStringList{QStringLiteral("<Без имени>"), QStringLiteral("Мои"),
                                         QStringLiteral("Все (по умолчанию)")}));
    // Row 0 is the unnamed entry, so configuration i stands in row i + 1: the default, index 1, is
    // row 2, and choosing row 1 below makes CurrentConfig 0.
    EXPECT_EQ(form->ConfigCombo()->currentIndex(), 2);
    EXPECT_TRUE(form->ConfigCombo()->isEnabled());
    EXPECT_TRUE(Item("nDef")->isChecked());
    EXPECT_TRUE(Item("nRename")->isEnabled());

    // choosing another configuration applies it
    form->ConfigCombo()->setCurrentIndex(1);
    // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the test
    // sends it by hand.
    emit form->ConfigCombo()->activated(1);
    EXPECT_EQ(name->Value(), QStringLiteral("Ив"));
    EXPECT_TRUE(name->IsOn());
    EXPECT_FALSE(sum->IsOn());
    EXPECT_EQ(filter->CurrentConfig, 0);
    EXPECT_FALSE(Item("nDef")->isChecked());
}

TEST_F(FltFormTest, a_filter_never_set_up_has_no_configurations_to_offer)
{
    // The window opens without a LoadFltConfig before it, and that is the case under test.
    OpenForm();
    EXPECT_EQ(ComboItems(), QStringList{QStringLiteral("<Без имени>")});
    EXPECT_FALSE(form->ConfigCombo()->isEnabled());
    EXPECT_FALSE(Item("nSave")->isVisible());
    EXPECT_FALSE(Item("nDef")->isVisible());
}

TEST_F(FltFormTest, renaming_the_default_stores_the_name_without_the_default_mark)
{
    StoreConfigs();
    ASSERT_TRUE(LoadFltConfig(filter.get()));
    OpenForm();
    // The answer is queued before the trigger, because the input dialog is asked for and answered
    // inside it.
    dialogs.AnswerInput(QStringLiteral("Всё сразу"));
    Item("nRename")->trigger();
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].value, QStringLiteral("Все")) << "offered without the mark";
    EXPECT_EQ(ComboItems().last(), QStringLiteral("Всё сразу (по умолчанию)"));
    // A fresh TLwIniFile shows what reached the disk: the names joined by semicolons, with the
    // default mark existing only in the combo box.
    TLwIniFile file(FltFile());
    EXPECT_EQ(file.ReadString(QStringLiteral("Список"), QStringLiteral("Configurations List"), QString()),
              QStringLiteral("Мои;Всё сразу"));
}

TEST_F(FltFormTest, deleting_the_configuration_in_use_selects_the_one_before_it_without_applying_it)
{
    StoreConfigs();
    ASSERT_TRUE(LoadFltConfig(filter.get()));
    OpenForm();
    dialogs.AnswerMessage(mrYes);
    Item("nDel")->trigger();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Вы хотите удалить данную конфигурацию ?")});
    EXPECT_EQ(ComboItems(), (QStringList{QStringLiteral("<Без имени>"), QStringLiteral("Мои")}));
    // Row 2 is gone and row 1, "Мои", is selected, but its "Ив" is not put into the filter: the
    // name stays off and the sum keeps the value of the deleted configuration.
    EXPECT_EQ(form->ConfigCombo()->currentIndex(), 1);
    EXPECT_EQ(sum->GetRowText(0), QStringLiteral("от 5")) << "the filter keeps its values";
    EXPECT_FALSE(name->IsOn());
}

TEST_F(FltFormTest, auto_save_rewrites_the_unnamed_section_on_every_build_of_the_condition)
{
    ASSERT_TRUE(LoadFltConfig(filter.get()));
    OpenForm();
    Item("nSaveLast")->trigger();
    EXPECT_TRUE(Item("nSaveLast")->isChecked());
    EXPECT_TRUE(FltAutoSave(filter.get()));
    TypeInto(QStringLiteral("Фамилия"), QStringLiteral("Пет"));
    // GetSql is called for its side effect: with auto-save on, building the condition writes the
    // unnamed section.
    filter->GetSql();
    {
        // The reader lives only in this block; the second check opens the file again and so sees
        // the later write.
        TLwIniFile file(FltFile());
        EXPECT_EQ(file.ReadString(QStringLiteral("Empty_Список"), QStringLiteral("FltFIO.TFltString.Value"), QString()),
                  QStringLiteral("Пет"));
    }
    // A second value shows that the section is rewritten at the next build and not just filled
    // once.
    TypeInto(QStringLiteral("Фамилия"), QStringLiteral("Сид"));
    filter->GetSql();
    TLwIniFile file(FltFile());
    EXPECT_EQ(file.ReadString(QStringLiteral("Empty_Список"), QStringLiteral("FltFIO.TFltString.Value"), QString()),
              QStringLiteral("Сид"));
}

TEST_F(FltFormTest, reset_brings_back_the_values_of_the_opening)
{
    // Set before the window opens, so this is the state that reset must return to.
    name->SetRowText(0, QStringLiteral("Ив"));
    OpenForm();
    TypeInto(QStringLiteral("Фамилия"), QStringLiteral("Пет"));
    TypeInto(QStringLiteral("Сумма"), QStringLiteral("1"));
    ASSERT_TRUE(sum->IsOn());
    QTest::mouseClick(Button("ButReset"), Qt::LeftButton);
    EXPECT_EQ(name->Value(), QStringLiteral("Ив"));
    EXPECT_FALSE(sum->IsOn());
    EXPECT_FALSE(form->Changed());
    EXPECT_TRUE(form->isVisible());

    // Clearing goes further than reset: the "Ив" present at the opening is switched off too, which
    // leaves the filter inactive.
    QTest::mouseClick(Button("BtnClear"), Qt::LeftButton);
    EXPECT_FALSE(name->IsOn());
    EXPECT_FALSE(filter->IsActive());
}

TEST_F(FltFormTest, a_refused_field_keeps_the_window_open_on_that_field)
{
    // The field is hidden first, so that the refusal has to bring back its line before it can
    // become current.
    works->SetNotifyFlag(false);
    // The handler refuses by setting checked to false and adds only the reason; the field's title
    // in quotes is put before it in the message.
    filter->OnCheckField = [](TDBFlt*, TFltField* field, bool& checked, QString& message) {
        if (field->Title() == QStringLiteral("Работает") && !field->IsOn()) {
            checked = false;
            message += QStringLiteral("укажите значение");
        }
    };
    OpenForm();
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lUsrCnt"))->text(), QStringLiteral("Скрыто полей: 1"));
    QTest::keyClick(form->Grid()->Editor(), Qt::Key_F2);
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("\"Работает\": укажите значение")});
    EXPECT_EQ(form->Grid()->CurrentField(), works) << "the hidden field is shown and current";
    EXPECT_TRUE(works->UsrVisible());
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("lUsrCnt"))->isHidden());

    // With a value the field is on, the handler no longer refuses, and the same F2 closes the
    // window as accepted.
    TypeInto(QStringLiteral("Работает"), QStringLiteral("Да"));
    QTest::keyClick(form->Grid()->Editor(), Qt::Key_F2);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(works->IsOn());
}

TEST_F(FltFormTest, cancel_puts_the_values_back_and_apply_keeps_them)
{
    // The steps are queued before ExecFltDialog, which does not return until its window closes.
    // The first step types and cancels with F10, the second types and presses ButOk.
    ModalSteps user;
    user.Then(QStringLiteral("FltForm"), [](QWidget* w) {
        auto* f = static_cast<TFltForm*>(w);
        TypeInto(f, QStringLiteral("Фамилия"), QStringLiteral("Пет"));
        QTest::keyClick(f->Grid()->Editor(), Qt::Key_F10);
    });
    user.Then(QStringLiteral("FltForm"), [](QWidget* w) {
        auto* f = static_cast<TFltForm*>(w);
        TypeInto(f, QStringLiteral("Фамилия"), QStringLiteral("Сид"));
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    user.Start();
    bool changed = true;
    EXPECT_FALSE(ExecFltDialog(filter.get(), changed));
    EXPECT_FALSE(name->IsOn());
    // Cancel restores the value as well as the switch: "Пет" is gone, not merely off.
    EXPECT_EQ(name->Value(), QString());
    EXPECT_TRUE(ExecFltDialog(filter.get(), changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(name->Value(), QStringLiteral("Сид"));
    EXPECT_TRUE(name->IsOn());
    EXPECT_TRUE(user.Finished());
}

TEST_F(FltFormTest, the_properties_window_opens_again_after_hiding_a_field)
{
    OpenForm();
    ModalSteps user;
    QStringList titles;
    const auto hide = [&titles](QWidget* w) {
        titles << w->windowTitle();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnUsrVisible")), Qt::LeftButton);
    };
    // The first step hides "Фамилия", and the window opens again for "Сумма", the line that moved
    // up into its place; the second step closes it with Esc, which ends the chain.
    user.Then(QStringLiteral("FormFltRow"), hide).Then(QStringLiteral("FormFltRow"), [&titles](QWidget* w) {
        titles << w->windowTitle();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    user.Start();
    TFltGrid* g = form->Grid();
    QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::NoModifier, g->ClueRect(0).center());
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Фамилия"), QStringLiteral("Сумма")}));
    EXPECT_FALSE(name->UsrVisible());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lUsrCnt"))->text(), QStringLiteral("Скрыто полей: 1"));
}

TEST_F(FltFormTest, embedded_it_has_no_apply_or_cancel_and_saves_on_destruction)
{
    ASSERT_TRUE(LoadFltConfig(filter.get()));
    // Does from code what the nSaveLast menu item does in the window.
    SetFltAutoSave(filter.get(), true);
    grid.reset();
    QWidget host;
    auto* embedded = new TFltForm;
    embedded->Embed(&host);
    embedded->SetFilter(filter.get());
    // The host must be shown before the buttons are checked: isVisible is false for any child of a
    // hidden window, so the checks would prove nothing.
    host.show();
    EXPECT_FALSE(embedded->findChild<QPushButton*>(QStringLiteral("ButOk"))->isVisible());
    EXPECT_FALSE(embedded->findChild<QPushButton*>(QStringLiteral("ButCancel"))->isVisible());
    name->SetRowText(0, QStringLiteral("Ор"));
    // Deleting the window is the step under test. The value was set on the field with no GetSql
    // call after it, so the section is expected to be written by the destruction.
    delete embedded;
    TLwIniFile file(FltFile());
    EXPECT_EQ(file.ReadString(QStringLiteral("Empty_Список"), QStringLiteral("FltFIO.TFltString.Value"), QString()),
              QStringLiteral("Ор"));
}
