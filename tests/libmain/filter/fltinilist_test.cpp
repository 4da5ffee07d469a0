/*
 * Takes named filter configurations through their whole life against a real file in a temporary
 * folder: saved from a filter, read back, applied, renamed, replaced and deleted. LoadFltConfig
 * ties a filter to the item of its key in the list that IniFltList returns, SaveFltConfigAs stores
 * the fields' state there and in the file, and ApplyFltConfig puts a stored state back into the
 * fields. The tests look at both sides, the item in memory and the bytes on disk. The list is
 * shared by the whole process, so the fixture points it at a new file for each test and detaches
 * it afterwards. Answers to dialogs are queued before the call that asks.
 */
#include "libmain/filter/fltinilist.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/settings/lwinifile.h"
#include "platform/codepage.h"
#include "tests/support/recordingdialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// A filter of two fields with the ident "Emp" (no owner window: the key is
// the ident alone).
struct EmpFilter {
    // The names become part of the keys in the file, such as "FltCode.TFltInteger.LeftValue",
    // while the titles are what messages show to the user. Changing either breaks the expected
    // texts below.
    EmpFilter()
    {
        filter.SetIdent(QStringLiteral("Emp"));
        name = new TFltString(&filter);
        name->SetName(QStringLiteral("FltName"));
        name->SetTitle(QStringLiteral("ФИО"));
        name->SetFieldName(QStringLiteral("FIO"));
        name->SetFilter(&filter);
        code = new TFltInteger(&filter);
        code->SetName(QStringLiteral("FltCode"));
        code->SetTitle(QStringLiteral("Код"));
        code->SetFieldName(QStringLiteral("Id"));
        code->SetFilter(&filter);
    }
    // The name field holds text, the code field the range lower..upper.
    void Set(const QString& text, int lower, int upper)
    {
        // The text field has its value in row 0; the integer field takes its lower bound in row 1
        // and its upper one in row 2.
        name->SetRowText(0, text);
        code->SetRowText(1, QString::number(lower));
        code->SetRowText(2, QString::number(upper));
    }

    TDBFlt filter;
    TFltString* name;
    TFltInteger* code;
};

class FltFile : public ::testing::Test {
protected:
    // The file does not exist yet at this point. A test can still write one by hand, because its
    // content is read when the first filter is set up.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UseFltIniFile(Path());
        SetUserSettings(&user);
    }
    // Runs before the members are destroyed, so the process-wide settings pointer does not outlive
    // user and the list does not keep a path in a deleted folder.
    void TearDown() override
    {
        UseFltIniFile(QString());
        SetUserSettings(nullptr);
    }

    QString Path() const { return dir.filePath(QStringLiteral("wagebook.flt")); }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray Bytes() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A new run of the program: the list is read from the file anew.
    void Restart() { UseFltIniFile(Path()); }
    // Saves the filter's state under name, through the question of "Сохранить как ...".
    bool SaveAs(EmpFilter& f, const QString& name)
    {
        // The name must be queued first: SaveFltConfigAs asks for it while it runs. With a free,
        // valid name no further question comes.
        dialogs.AnswerInput(name);
        return SaveFltConfigAs(&f.filter);
    }
    // A filter set up as its host does: LoadFltConfig.
    std::unique_ptr<EmpFilter> SetUpFilter()
    {
        // Held by pointer so that the filter keeps its address when it is returned. Letting go of
        // the result closes the filter, which some tests need before the next one of the same key
        // is set up.
        auto f = std::make_unique<EmpFilter>();
        LoadFltConfig(&f->filter);
        return f;
    }

    // The order matters: dir must exist before user builds its path from it, and dialogs before
    // scoped refers to it. Destruction runs the other way round.
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    TLwIniFile user{dir.filePath(QStringLiteral("wagebook.usr"))};
};

TEST_F(FltFile, keeps_configurations_in_the_layout_of_the_filter_file_in_code_page_1251)
{
    auto f = SetUpFilter();
    f->Set(QStringLiteral("Иванов"), 2, 5);
    ASSERT_TRUE(SaveAs(*f, QStringLiteral("Мой")));
    const QString text = FromCp1251(Bytes());
    // Decoding and encoding again must give the same bytes, so no character was lost on the way.
    EXPECT_EQ(Bytes(), ToCp1251(text)) << "written in code page 1251";
    // The section starts with its own three keys and then lists the fields under the
    // configuration's name. A default of -1 means that none is chosen.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Emp]\r\nFilter version=14.02.2002\r\nDefault Configuration=-1\r\n"
                                               "Configurations List=Мой\r\nМой.FltName.TFltString.Inverted=0\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nМой.FltName.TFltString.Value=Иванов\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nМой.FltCode.TFltInteger.LeftValue=2\r\n")));
    // Saving also makes the new configuration the current one, here the first, at index 0.
    EXPECT_EQ(f->filter.CurrentConfig, 0);
}

TEST_F(FltFile, a_section_read_and_written_again_is_the_same_byte_for_byte)
{
    {
        auto f = SetUpFilter();
        // The values are ones that reading an INI file easily alters: outer spaces, quotation
        // marks around the text and a line of 3000 letters.
        f->Set(QStringLiteral("Петров"), 1, 3);
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Первая")));
        f->Set(QStringLiteral("  с блоками  "), 4, 9);
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Вторая")));
        f->Set(QStringLiteral("\"в кавычках\""), 4, 9);
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Третья")));
        f->Set(QString(3000, u'я'), 4, 9);
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Длинная")));
    }
    // A foreign section behind the filter's own, which must survive the rewriting of [Emp]
    // unchanged.
    IniFile(Path()).WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("Значение"));
    const QByteArray before = Bytes();

    Restart();
    auto f = SetUpFilter();
    // The section is found although its case differs from "Emp". The pointer is fetched after
    // Restart, as the list has been started anew.
    TIniFltItem* item = IniFltList().FindSection(QStringLiteral("emp"));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->ConfigCount(), 4);
    // Nothing was changed since the reading, so writing must give back the same file, order of
    // keys and other sections included.
    ASSERT_TRUE(item->WriteSection());
    EXPECT_EQ(Bytes(), before);

    const QString values[] = {QStringLiteral("Петров"), QStringLiteral("  с блоками  "),
                              QStringLiteral("\"в кавычках\""), QString(3000, u'я')};
    // Equal bytes alone would not show that the values were understood, so each configuration is
    // applied as well. The indexes follow the order of saving.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ApplyFltConfig(&f->filter, i));
        EXPECT_EQ(f->name->Value(), values[i]) << "configuration " << i;
    }
    EXPECT_EQ(f->code->BoundValue(1).toInt(), 9);
}

TEST_F(FltFile, saving_under_an_existing_name_of_another_case_asks_to_replace_it)
{
    auto f = SetUpFilter();
    f->Set(QStringLiteral("Иванов"), 1, 2);
    ASSERT_TRUE(SaveAs(*f, QStringLiteral("мой")));
    f->Set(QStringLiteral("Сидоров"), 1, 2);

    // No: asked again, then cancelled.
    dialogs.Clear();
    // Answering No leads back to the question for a name, and cancelling that one ends the save:
    // name, message, name, three dialogs in all. The message quotes the stored spelling, not the
    // typed one.
    dialogs.AnswerInput(QStringLiteral("Мой"));
    dialogs.AnswerMessage(mrNo);
    dialogs.CancelInput();
    EXPECT_FALSE(SaveFltConfigAs(&f->filter));
    ASSERT_EQ(dialogs.Calls().size(), 3);
    EXPECT_EQ(dialogs.Calls()[0].caption, QStringLiteral("Сохранить как ..."));
    EXPECT_EQ(dialogs.Calls()[0].text, QStringLiteral("Название"));
    EXPECT_EQ(dialogs.Calls()[1].text, QStringLiteral("Конфигурация \"мой\" уже существует. Заменить?"));
    EXPECT_EQ(dialogs.Calls()[1].buttons, mbYes | mbNo | mbCancel);

    // Cancel ends at once.
    dialogs.AnswerInput(QStringLiteral("Мой"));
    dialogs.AnswerMessage(mrCancel);
    EXPECT_FALSE(SaveFltConfigAs(&f->filter));

    // Yes replaces the stored one.
    dialogs.AnswerInput(QStringLiteral("МОЙ"));
    // Replacing keeps the single entry and its first spelling "мой"; just the state below it
    // changes, and the old value is gone from the file.
    dialogs.AnswerMessage(mrYes);
    ASSERT_TRUE(SaveFltConfigAs(&f->filter));
    TIniFltItem* item = IniFltList().FindSection(QStringLiteral("Emp"));
    ASSERT_EQ(item->ConfigCount(), 1);
    EXPECT_EQ(item->ConfigName(0), QStringLiteral("мой"));
    EXPECT_TRUE(FromCp1251(Bytes()).contains(QStringLiteral("мой.FltName.TFltString.Value=Сидоров")));
    EXPECT_FALSE(FromCp1251(Bytes()).contains(QStringLiteral("Иванов")));
}

TEST_F(FltFile, a_name_that_could_not_be_read_back_is_refused_and_asked_again)
{
    auto f = SetUpFilter();
    // The semicolon parts the names in the list, "=" ends a key, a dot parts the name from the
    // field and "[" opens a section. The Chinese characters have no place in code page 1251, and
    // the blanks leave no name at all.
    for (const QString& bad : {QStringLiteral("a;b"), QStringLiteral("a=b"), QStringLiteral("v1.2"),
                               QStringLiteral("[x"), QStringLiteral("漢字"), QStringLiteral("  ")}) {
        dialogs.Clear();
        dialogs.AnswerInput(bad);
        dialogs.AnswerMessage(mrOk);
        dialogs.CancelInput();
        EXPECT_FALSE(SaveFltConfigAs(&f->filter)) << bad.toStdString();
        // Name, message, name again: a bad name is asked for once more, and here the second
        // question is cancelled.
        ASSERT_EQ(dialogs.Calls().size(), 3) << bad.toStdString();
        EXPECT_EQ(dialogs.Calls()[1].kind, DialogCall::Kind::Message) << bad.toStdString();
    }
    EXPECT_EQ(IniFltList().FindSection(QStringLiteral("Emp"))->ConfigCount(), 0);

    // Outer blanks are trimmed rather than refused. Renaming follows the same rule as saving, and
    // a refused new name leaves the old one in place.
    ASSERT_TRUE(SaveAs(*f, QStringLiteral(" Годовая ")));
    TIniFltItem* item = IniFltList().FindSection(QStringLiteral("Emp"));
    EXPECT_FALSE(item->RenameConfig(0, QStringLiteral("Годовая;2026")));
    EXPECT_EQ(item->ConfigName(0), QStringLiteral("Годовая"));
}

TEST_F(FltFile, a_value_that_could_not_be_read_back_is_refused_naming_the_field)
{
    auto f = SetUpFilter();
    // Outside the file's code page, or a line break that would cut the value.
    for (const QString& value :
         {QStringLiteral("漢字"), QStringLiteral("Иванов\nПетров"), QStringLiteral("Иванов\r")}) {
        // Unlike a bad name, a bad value ends the save after one message, since asking for another
        // name would not help. The name is valid here, so the refusal is due to the value alone.
        f->Set(value, 1, 2);
        dialogs.Clear();
        dialogs.AnswerInput(QStringLiteral("Годовая"));
        dialogs.AnswerMessage(mrOk);
        EXPECT_FALSE(SaveFltConfigAs(&f->filter)) << value.toStdString();
        EXPECT_EQ(dialogs.MessageTexts(),
                  QStringList{QStringLiteral("Значение поля \"ФИО\" содержит символы, которые нельзя сохранить в файле "
                                             "конфигураций фильтров")});
        EXPECT_EQ(IniFltList().FindSection(QStringLiteral("Emp"))->ConfigCount(), 0)
            << "no empty configuration is left";
        EXPECT_EQ(f->filter.CurrentConfig, -1);
    }

    // The unnamed state goes by the same rule: the bad value is still in the field, and no section
    // for it may reach the file.
    dialogs.AnswerMessage(mrOk);
    EXPECT_FALSE(SaveFltEmptyConfig(&f->filter));
    EXPECT_FALSE(FromCp1251(Bytes()).contains(QStringLiteral("Empty_Emp")));

    // Ё lies apart from the run А to я in code page 1251, so a check by that range alone would
    // wrongly refuse it.
    f->Set(QStringLiteral("Ёлкин"), 1, 2);
    dialogs.AnswerInput(QStringLiteral("Годовая"));
    EXPECT_TRUE(SaveFltConfigAs(&f->filter)) << "Ё is in the code page";
}

TEST_F(FltFile, a_damaged_unnamed_state_names_the_file_section_and_field)
{
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lower bound of an integer field is "x", which is not a number. The file must be closed
    // before the set-up, or the text might still sit in the buffer.
    file.write(ToCp1251(QStringLiteral("[Empty_Emp]\r\nFltCode.TFltInteger.LeftValue=x\r\n")));
    file.close();
    // The unnamed state is read at set-up when this setting is on for the filter's key; without it
    // the damaged section would go unnoticed.
    user.WriteBoolDef(QStringLiteral("Emp"), QStringLiteral("AutoSaveConfig"), false, true);
    dialogs.AnswerMessage(mrOk);
    SetUpFilter();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(dialogs.MessageTexts()[0], QStringLiteral("Конфигурационный файл: ")
                                             + QFileInfo(Path()).absoluteFilePath()
                                             + QStringLiteral("\r\nСекция: Empty_Emp\r\n\r\nПоля дающие ошибку при "
                                                              "восстановлении: \r\nКод\r\nНеобходимо пересоздать "
                                                              "данную конфигурацию"));
}

TEST_F(FltFile, a_filter_that_does_not_read_automatically_keeps_the_stored_configurations)
{
    {
        auto f = SetUpFilter();
        f->Set(QStringLiteral("Иванов"), 1, 2);
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Старая")));
    }
    Restart();
    // Built by hand, as SetUpFilter would call LoadFltConfig before automatic reading could be
    // turned off.
    EmpFilter f;
    f.filter.SetAutoRead(false);
    LoadFltConfig(&f.filter);
    f.Set(QStringLiteral("Петров"), 3, 4);
    // The older configuration was not read for this filter, yet saving must add to what the file
    // holds and not overwrite it. After the next start the old one is at index 0 and the new one
    // at index 1.
    ASSERT_TRUE(SaveAs(f, QStringLiteral("Новая")));

    Restart();
    auto g = SetUpFilter();
    TIniFltItem* item = IniFltList().FindSection(QStringLiteral("Emp"));
    ASSERT_EQ(item->ConfigCount(), 2);
    ASSERT_TRUE(ApplyFltConfig(&g->filter, 0));
    EXPECT_EQ(g->name->Value(), QStringLiteral("Иванов"));
    ASSERT_TRUE(ApplyFltConfig(&g->filter, 1));
    EXPECT_EQ(g->name->Value(), QStringLiteral("Петров"));
}

TEST_F(FltFile, deleting_configurations_keeps_the_default_on_its_configuration_and_the_last_removes_the_section)
{
    auto f = SetUpFilter();
    for (const char* name : {"Первая", "Вторая", "Третья"}) {
        f->Set(QString::fromUtf8(name), 1, 2);
        ASSERT_TRUE(SaveAs(*f, QString::fromUtf8(name)));
    }
    IniFile(Path()).WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("1"));
    TIniFltItem* item = IniFltList().FindSection(QStringLiteral("Emp"));
    // The default is kept as an index, so deletions have to adjust it. Here it starts on the third
    // configuration.
    item->SetDefaultIndex(2);

    // Removing an entry before the default moves it from 2 to 1, and it still names "Третья". The
    // change is in memory until WriteSection puts it into the file.
    ASSERT_TRUE(item->DeleteConfig(0));
    EXPECT_EQ(item->DefaultIndex(), 1);
    EXPECT_EQ(item->ConfigName(item->DefaultIndex()), QStringLiteral("Третья"));
    ASSERT_TRUE(item->WriteSection());
    EXPECT_TRUE(FromCp1251(Bytes()).contains(QStringLiteral("Default Configuration=1\r\n")));
    EXPECT_FALSE(FromCp1251(Bytes()).contains(QStringLiteral("Первая")));

    // This deletes the default itself, so the index becomes -1 and does not pass to the neighbour.
    // With the last entry gone, writing removes [Emp] and leaves the other section alone.
    ASSERT_TRUE(item->DeleteConfig(1));
    EXPECT_EQ(item->DefaultIndex(), -1) << "the default itself went";
    ASSERT_TRUE(item->DeleteConfig(0));
    ASSERT_TRUE(item->WriteSection());
    const IniFile file(Path());
    EXPECT_EQ(file.ReadSections(), QStringList{QStringLiteral("Other")});
}

TEST_F(FltFile, a_file_left_without_sections_is_deleted_at_the_end)
{
    {
        auto f = SetUpFilter();
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Одна")));
        TIniFltItem* item = IniFltList().FindSection(QStringLiteral("Emp"));
        ASSERT_TRUE(QFile::exists(Path()));
        // The only section goes with its last configuration; the file itself is dealt with when
        // the list is freed.
        item->DeleteConfig(0);
        item->WriteSection();
    }
    // Freed after the filter has closed, as at the end of the program. From then on a filter that
    // comes late gets false and must not bring the file back.
    FreeIniFltList();
    EXPECT_FALSE(QFile::exists(Path()));
    EmpFilter late;
    EXPECT_FALSE(LoadFltConfig(&late.filter)) << "nothing is read once the program ends";
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(FltFile, a_read_drops_configurations_without_state_and_the_default_follows_its_name)
{
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "Пустая" is in the list but has no keys, so it is dropped. The stored default 2 counts in
    // the full list and means "Вторая", which is at index 1 after the removal; an unchanged 2
    // would point past the end.
    file.write(ToCp1251(QStringLiteral("[Emp]\r\nFilter version=14.02.2002\r\nDefault Configuration=2\r\n"
                                       "Configurations List=Пустая;Первая;Вторая\r\n"
                                       "Первая.FltName.TFltString.Value=Иванов\r\n"
                                       "Вторая.FltName.TFltString.Value=Петров\r\n")));
    file.close();

    auto f = SetUpFilter();
    TIniFltItem* item = IniFltList().FindSection(QStringLiteral("Emp"));
    ASSERT_EQ(item->ConfigCount(), 2);
    EXPECT_EQ(item->ConfigName(0), QStringLiteral("Первая"));
    EXPECT_EQ(item->DefaultIndex(), 1);
    EXPECT_EQ(f->name->Value(), QStringLiteral("Петров")) << "the default is applied at the first set-up";
    EXPECT_EQ(f->filter.CurrentConfig, 1);
}

TEST_F(FltFile, the_configuration_in_use_when_a_filter_closed_comes_back_for_the_next_filter_of_its_key)
{
    {
        auto f = SetUpFilter();
        f->Set(QStringLiteral("Иванов"), 1, 2);
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Первая")));
        f->Set(QStringLiteral("Петров"), 1, 2);
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Вторая")));
        IniFltList().FindSection(QStringLiteral("Emp"))->SetDefaultIndex(0);
        ASSERT_TRUE(IniFltList().FindSection(QStringLiteral("Emp"))->WriteSection());
        // The default is the first configuration, but the second is in use when the filter closes
        // at the end of this block. The two must differ, or the checks below could not tell which
        // one came back.
        ASSERT_TRUE(ApplyFltConfig(&f->filter, 1));
    }
    EXPECT_EQ(SetUpFilter()->name->Value(), QStringLiteral("Петров")) << "the same run: the last one in use";
    Restart();
    EXPECT_EQ(SetUpFilter()->name->Value(), QStringLiteral("Иванов")) << "a new run: the default";
}

TEST_F(FltFile, a_configuration_restored_in_part_names_the_file_section_and_fields)
{
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "Старая" has the name field's value without the other keys a save writes, such as Inverted,
    // so it is restored in part. "Плохая" has a number that cannot be read, so it fails.
    file.write(ToCp1251(QStringLiteral("[Emp]\r\nDefault Configuration=-1\r\nConfigurations List=Старая;Плохая\r\n"
                                       "Старая.FltName.TFltString.Value=Иванов\r\n"
                                       "Плохая.FltCode.TFltInteger.LeftValue=x\r\n")));
    file.close();
    auto f = SetUpFilter();
    dialogs.Clear();

    // A partial restore still counts as success and becomes the current configuration; the message
    // only advises saving it again. The code field has no key at all here and is not named.
    ASSERT_TRUE(ApplyFltConfig(&f->filter, 0));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(dialogs.MessageTexts()[0],
              QStringLiteral("Конфигурационный файл: ") + QFileInfo(Path()).absoluteFilePath()
                  + QStringLiteral("\r\nСекция: Emp\r\n\r\nПоля восстановленные частично: "
                                   "\r\nФИО\r\nЖелательно перезаписать данную конфигурацию"));
    EXPECT_FALSE(IniFltList().FindSection(QStringLiteral("Emp"))->ConfigFailed(0));

    dialogs.Clear();
    // A failure is marked on its entry, the current index stays at 0, and the message asks to make
    // the configuration anew.
    EXPECT_FALSE(ApplyFltConfig(&f->filter, 1));
    EXPECT_EQ(f->filter.CurrentConfig, 0) << "a failed configuration leaves the current one";
    EXPECT_TRUE(IniFltList().FindSection(QStringLiteral("Emp"))->ConfigFailed(1));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].endsWith(
        QStringLiteral("Поля дающие ошибку при восстановлении: \r\nКод\r\nНеобходимо пересоздать данную конфигурацию")))
        << dialogs.MessageTexts()[0].toStdString();
}

TEST_F(FltFile, the_unnamed_state_is_auto_saved_and_restored_when_the_user_keeps_it)
{
    auto f = SetUpFilter();
    f->Set(QStringLiteral("Иванов"), 7, 8);
    EXPECT_FALSE(FltAutoSave(&f->filter));
    // The switch is stored in the user's settings under the filter's key, apart from the filter
    // file that holds the state itself.
    SetFltAutoSave(&f->filter, true);
    EXPECT_TRUE(user.ReadBool(QStringLiteral("Emp"), QStringLiteral("AutoSaveConfig"), false));
    ASSERT_TRUE(SaveFltEmptyConfig(&f->filter));
    // The unnamed state has a section of its own, and its keys carry no configuration name in
    // front.
    EXPECT_TRUE(FromCp1251(Bytes()).contains(QStringLiteral("[Empty_Emp]\r\nFltName.TFltString.Inverted=0\r\n")));

    EXPECT_EQ(SetUpFilter()->name->Value(), QStringLiteral("Иванов"));
    // Off is the default, so the key is removed rather than written as false. The next filter of
    // this key then starts empty.
    SetFltAutoSave(&f->filter, false);
    EXPECT_FALSE(user.ValueExists(QStringLiteral("Emp"), QStringLiteral("AutoSaveConfig")))
        << "the default is not kept";
    EXPECT_EQ(SetUpFilter()->name->Value(), QString());
}

TEST_F(FltFile, a_filter_that_may_not_save_has_no_configurations)
{
    // Each call must give false before it asks anything, as no dialog answer is queued, and no
    // item for the key may be created on the way.
    EmpFilter f;
    f.filter.SetCanSave(false);
    EXPECT_FALSE(LoadFltConfig(&f.filter));
    EXPECT_FALSE(SaveFltConfigAs(&f.filter));
    EXPECT_FALSE(ApplyFltConfig(&f.filter, 0));
    EXPECT_EQ(IniFltList().FindSection(QStringLiteral("Emp")), nullptr);

    // Without an ident there is no key to keep configurations under, and none may be made under
    // "_" either.
    TDBFlt anonymous;
    EXPECT_FALSE(LoadFltConfig(&anonymous)) << "an empty key names no section";
    EXPECT_EQ(IniFltList().FindSection(QStringLiteral("_")), nullptr);
}

// Makes the file unwritable for this process (as root through the immutable
// attribute, which binds root too); false when that fails.
bool MakeUnwritable(const QString& path, bool on)
{
    // Root passes over permission bits, so chmod alone would not stop the writing. The immutable
    // attribute needs a file system that knows it, hence the result is returned.
    if (geteuid() == 0)
        return QProcess::execute(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), path})
               == 0;
    // The folder loses its write right too, because with it a read-only file could still be
    // deleted or replaced. The execute right stays, or the file could not even be opened for
    // reading.
    const QString folder = QFileInfo(path).absolutePath();
    return QFile::setPermissions(path, on ? QFileDevice::ReadOwner : QFileDevice::ReadOwner | QFileDevice::WriteOwner)
           && QFile::setPermissions(folder,
                                    on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FltFile, a_read_only_file_is_reported_once_and_left_untouched)
{
    {
        auto f = SetUpFilter();
        f->Set(QStringLiteral("Иванов"), 1, 2);
        ASSERT_TRUE(SaveAs(*f, QStringLiteral("Первая")));
    }
    const QByteArray before = Bytes();
    ASSERT_TRUE(MakeUnwritable(Path(), true)) << "the test needs a file it can make read-only";
    // The list is started anew so that it meets the file in its locked state.
    Restart();
    dialogs.Clear();
    auto f = SetUpFilter();
    TIniFltItem* item = IniFltList().FindSection(QStringLiteral("Emp"));
    ASSERT_EQ(item->ConfigCount(), 1) << "the file is still read";
    f->Set(QStringLiteral("Петров"), 1, 2);
    dialogs.AnswerInput(QStringLiteral("Вторая"));
    // Saving reports success because the configuration is now in memory, although the file could
    // not take it. WriteSection does give false. The two attempts together bring one message.
    EXPECT_TRUE(SaveFltConfigAs(&f->filter));
    item->SetDefaultIndex(1);
    EXPECT_FALSE(item->WriteSection());
    EXPECT_EQ(item->ConfigCount(), 2) << "memory still changes";
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Запись конфигурации фильтров невозможна.\r\nВыберите другой носитель")});
    // The list is restarted while the file is still locked, and the lock is taken off before the
    // fixture ends so that the temporary folder can be removed. The comparison comes last and so
    // covers these steps too.
    UseFltIniFile(Path());
    MakeUnwritable(Path(), false);
    EXPECT_EQ(Bytes(), before);
}

} // namespace
