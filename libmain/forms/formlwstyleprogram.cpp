/*
 * Builds the controls for program-wide options and moves their values between the check boxes, the
 * global options and the settings. BuildProgramPage records each option as an OptionBox in
 * options_, and lookup, loading and storing walk that list, so the page must be built before they
 * run. The update fields take another path: they are filled through ReadSelfUpdateSettings and
 * written to the local settings file. The modified flag of the password edit ties loading, storing
 * and the connection test together, because it tells a typed password from an untouched edit.
 */
#include "libmain/forms/formlwstyle.h"

#include "libmain/forms/lwapplication.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/ftpupdate.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The "Программа" page of the style dialog: program-wide options and the
// self-update settings.

namespace {

const QString kGlbVar = QStringLiteral("GlbVar");
const QString kAliasesSection = QStringLiteral("Aliases");
const QString kBoot = QStringLiteral("boot");

QString TrimmedText(const QLineEdit* edit)
{
    return edit->text().trimmed();
}

} // namespace

// The static object is created on the first call and handed out by reference, so a program can
// switch features on or off. BuildProgramPage copies the flags into its entries, so a change must
// come before the dialog is built; a later one does not reach an existing page.
TStyleDialogFeatures& StyleDialogFeatures()
{
    static TStyleDialogFeatures features;
    return features;
}

void TFormLwStyle::BuildProgramPage()
{
    auto* layout = new QVBoxLayout(pgGlbVar_);
    // This must stay a reference: the entries keep the addresses of these fields after the
    // function returns, and with a local copy they would dangle.
    TGlbOptions& o = GlbOptions();
    const TStyleDialogFeatures& f = StyleDialogFeatures();
    const auto group = [&](const QString& caption) {
        auto* box = new QGroupBox(caption, pgGlbVar_);
        // Constructing the layout with the box as parent installs it there; the option lambda
        // relies on that when it calls box->layout().
        new QVBoxLayout(box);
        layout->addWidget(box);
        optionGroups_ << box;
        return box;
    };
    const auto option = [&](QGroupBox* box, const char* name, const QString& caption, const QString& section,
                            const QString& key, bool* global, bool shown) {
        auto* check = new QCheckBox(caption, box);
        check->setObjectName(QLatin1String(name));
        box->layout()->addWidget(check);
        // An option that is not offered still gets a check box and an entry, so Option finds it by
        // name, while loading and storing pass over it through the shown field.
        check->setVisible(shown);
        // The five values leave word and excel at false. The entry is returned so that the Word
        // and Excel groups can set their flag on it.
        auto* entry = new OptionBox{check, section, key, global, shown};
        options_ << entry;
        return entry;
    };
    QGroupBox* filter = group(QStringLiteral(" Фильтр "));
    option(filter, "EFltSynchroDates", QStringLiteral("Синхронизация периода даты в фильтрах"), kGlbVar,
           QStringLiteral("VarFltSynchroDates"), &o.VarFltSynchroDates, f.FltSynchroDates);
    option(filter, "EFltBooleanAsCombo", QStringLiteral("Выбор логического значения  из списка"), kGlbVar,
           QStringLiteral("VarFltBooleanAsCombo"), &o.VarFltBooleanAsCombo, f.FltBooleanAsCombo);
    option(filter, "EVarFltSelectByNameFromRef", QStringLiteral("Тип выбора из справочника определяется справочником"),
           kGlbVar, QStringLiteral("VarFltSelectByNameFromRef"), &o.VarFltSelectByNameFromRef,
           f.FltSelectByNameFromRef);
    option(filter, "eVarFltDefaultAutoSave", QStringLiteral("Автосохранение по умолчанию"), kGlbVar,
           QStringLiteral("VarFltDefaultAutoSave"), &o.VarFltDefaultAutoSave, true);
    QGroupBox* form = group(QStringLiteral(" Форма "));
    option(form, "EGlbControlEnterAsTab", QStringLiteral("Enter, как Tab"), kGlbVar,
           QStringLiteral("GlbControlEnterAsTab"), &o.GlbControlEnterAsTab, true);
    option(form, "EGlbControlSelectOnClick", QStringLiteral("Отмечать дату при нажатии мышкой"), kGlbVar,
           QStringLiteral("GlbControlSelectOnClick"), &o.GlbControlSelectOnClick, true);
    option(form, "EGlbControlRecNotFound",
           QStringLiteral("Сообщать об отсутствии записи в справочнике при поиске введенного текста"), kGlbVar,
           QStringLiteral("GlbControlRecNotFound"), &o.GlbControlRecNotFound, f.ControlRecNotFound);
    QGroupBox* program = group(QStringLiteral(" Программа "));
    option(program, "EGlbMainAskOnExit", QStringLiteral("Подтверждать выход из программы"), kGlbVar,
           QStringLiteral("GlbMainAskOnExit"), &o.GlbMainAskOnExit, true);
    option(program, "EGlbCalendarBtnOKDown", QStringLiteral("Кнопка выбора в календаре внизу"), kGlbVar,
           QStringLiteral("GlbCalendarBtnOKDown"), &o.GlbCalendarBtnOKDown, true);
    // Both login options name the alias section instead of kGlbVar; StoreProgramOptions writes to
    // whatever section the entry holds.
    option(program, "EGlbPasswordWithAlias", QStringLiteral("\"Вход в систему\" с выбором алиаса"), kAliasesSection,
           QStringLiteral("GlbPasswordWithAlias"), &o.GlbPasswordWithAlias, true);
    option(program, "EGlbPasswordSelectUsers", QStringLiteral("\"Вход в систему\" с выбором введенных пользователей"),
           kAliasesSection, QStringLiteral("GlbPasswordSelectUsers"), &o.GlbPasswordSelectUsers, true);
    QGroupBox* word = group(QStringLiteral(" Word "));
    // Word options carry no section or key of their own. The word flag keeps StoreProgramOptions
    // from writing them one by one and makes it call SaveWordOptions instead.
    option(word, "EGlbWordHideWork", QStringLiteral("Скрывать выполнение команд"), QString(), QString(),
           &o.WordHideCommands, f.Word)
        ->word = true;
    option(word, "EGlbWordHideProgress", QStringLiteral("Скрывать окно информации"), QString(), QString(),
           &o.WordHideInfo, f.Word)
        ->word = true;
    QGroupBox* excel = group(QStringLiteral(" Excel "));
    // There is no global bool behind this option, so the pointer is null. The excel flag sends
    // loading and storing through GetGridCanExport and SetGridCanExport; without it both would
    // dereference the null pointer.
    option(excel, "EGlbGridCanExport", QStringLiteral("Экспорт в Excel"), kGlbVar, QStringLiteral("GlbGridCanExport"),
           nullptr, f.Excel)
        ->excel = true;

    // This group stays out of optionGroups_: it has no check boxes, and ArrangeGroupBox would hide
    // such a group.
    auto* update = new QGroupBox(QStringLiteral(" Обновление версии "), pgGlbVar_);
    auto* updateLayout = new QFormLayout(update);
    auto* pathRow = new QHBoxLayout();
    eUpdateFile_ = new QLineEdit(update);
    eUpdateFile_->setObjectName(QStringLiteral("eUpdateFile"));
    auto* btnUpdFile = new QToolButton(update);
    btnUpdFile->setObjectName(QStringLiteral("BtnUpdFile"));
    btnUpdFile->setText(QStringLiteral("..."));
    btnUpdFile->setToolTip(QStringLiteral("Выбор программы ..."));
    pathRow->addWidget(eUpdateFile_, 1);
    pathRow->addWidget(btnUpdFile);
    updateLayout->addRow(QStringLiteral("Путь до новой программы"), pathRow);
    updateLayout->addRow(new QLabel(QStringLiteral("Настройка FTP:"), update));
    const auto edit = [&](const char* name, const QString& caption) {
        auto* e = new QLineEdit(update);
        e->setObjectName(QLatin1String(name));
        updateLayout->addRow(caption, e);
        return e;
    };
    eFtpHost_ = edit("EFtpHost", QStringLiteral("Host"));
    eFtpUsername_ = edit("EFtpUsername", QStringLiteral("Пользователь"));
    eFtpPassword_ = edit("EFtpPassword", QStringLiteral("Пароль"));
    eFtpPassword_->setEchoMode(QLineEdit::Password);
    eFtpDir_ = edit("EFtpDir", QStringLiteral("Папка"));
    auto* btnFtpTest = new QPushButton(QStringLiteral("Тест соединения"), update);
    btnFtpTest->setObjectName(QStringLiteral("BtnFtpTest"));
    updateLayout->addRow(QString(), btnFtpTest);
    layout->addWidget(update);
    layout->addStretch();
    connect(btnUpdFile, &QToolButton::clicked, this, &TFormLwStyle::BtnUpdFileClick);
    // The signal comes on Enter or when the edit loses focus, so a half-typed path is not reported
    // at every keystroke.
    connect(eUpdateFile_, &QLineEdit::editingFinished, this, &TFormLwStyle::EUpdateFileExit);
    connect(btnFtpTest, &QPushButton::clicked, this, &TFormLwStyle::BtnFtpTestClick);
}

// Searches by the object names given in BuildProgramPage and returns nullptr for an unknown one.
// The comparison is case-sensitive: "eVarFltDefaultAutoSave" is found, the same name with a
// capital E is not.
QCheckBox* TFormLwStyle::Option(const QString& name) const
{
    for (const OptionBox* option : options_)
        if (option->box->objectName() == name)
            return option->box;
    return nullptr;
}

// The check boxes take their state from the values in memory, not from the stored settings, so the
// page shows what the running program uses.
void TFormLwStyle::LoadProgramOptions()
{
    for (const OptionBox* option : options_) {
        if (!option->shown)
            continue;
        // The excel flag has to be tested before the pointer is followed, since that entry has
        // none.
        option->box->setChecked(option->excel ? GetGridCanExport() : *option->global);
    }
    const TFtpUpdateSettings update = ReadSelfUpdateSettings();
    eUpdateFile_->setText(update.UpdateFromFile.trimmed());
    eFtpHost_->setText(update.FtpHost.trimmed());
    eFtpUsername_->setText(update.FtpUsername.trimmed());
    eFtpDir_->setText(update.FtpDir.trimmed());
    // A stored password is never shown: the edit starts empty and says
    // that there is one; only what the user types replaces it.
    eFtpPassword_->clear();
    eFtpPassword_->setPlaceholderText(update.FtpPassword.isEmpty() ? QString() : QStringLiteral("(сохранён)"));
    // StoreUpdateSettings and BtnFtpTestClick go by this flag. It is reset after the clear so that
    // emptying the edit here cannot count as typing; otherwise OK could replace the stored
    // password with nothing.
    eFtpPassword_->setModified(false);
}

// The values in memory are set first and do not depend on the settings object: when
// ProgramSettings gives null, the options still change for this run and just the integer writes
// are left out.
void TFormLwStyle::StoreProgramOptions()
{
    TLwSqlIniFile* settings = ProgramSettings();
    bool word = false;
    for (const OptionBox* option : options_) {
        if (!option->shown)
            continue;
        const bool on = option->box->isChecked();
        if (option->excel) {
            SetGridCanExport(on);
        } else {
            *option->global = on;
        }
        if (option->word)
            word = true;
        else if (settings)
            settings->WriteInteger(option->section, option->key, on ? 1 : 0);
    }
    // Called once after the loop, when both Word values are already in the global options. With
    // Word not offered, which is the default, no entry raises the flag and the call is skipped.
    if (word)
        SaveWordOptions();
}

void TFormLwStyle::StoreUpdateSettings()
{
    // The settings object serves here just to name the local file; without it nothing is stored.
    const TLwSqlIniFile* settings = ProgramSettings();
    if (!settings)
        return;
    // The self-update reads these from the local file only; they are
    // written there alone, never into the settings table.
    TLwIniFile local(settings->FileName());
    // These four fields are handed over on every call, changed or not; the password alone depends
    // on whether the user typed.
    local.WriteStringDef(kBoot, QStringLiteral("UpdateFromFile"), QString(), TrimmedText(eUpdateFile_));
    local.WriteStringDef(kBoot, QStringLiteral("FtpHost"), QString(), TrimmedText(eFtpHost_));
    local.WriteStringDef(kBoot, QStringLiteral("FtpUsername"), QString(), TrimmedText(eFtpUsername_));
    local.WriteStringDef(kBoot, QStringLiteral("FtpDir"), QString(), TrimmedText(eFtpDir_));
    // Typing something and deleting it again also counts as modified, so an emptied password is
    // handed over too, while an untouched edit leaves the stored one alone.
    if (eFtpPassword_->isModified())
        local.WriteStringDef(kBoot, QStringLiteral("FtpPassword"), QString(), TrimmedText(eFtpPassword_));
}

void TFormLwStyle::ArrangeGroupBox(QGroupBox* group)
{
    bool any = false;
    // isHidden tells whether the box itself was hidden. isVisible would also be false while the
    // page is not on screen yet, and every group would vanish. With Word not offered, both of its
    // boxes are hidden, any stays false and the group goes.
    for (QObject* child : group->children())
        if (auto* box = qobject_cast<QCheckBox*>(child); box && !box->isHidden())
            any = true;
    group->setVisible(any);
}

void TFormLwStyle::BtnUpdFileClick()
{
    const QString path = TrimmedText(eUpdateFile_);
    // The chooser starts in the folder of the present path: "/opt/app/new" gives "/opt/app/". A
    // relative path is resolved against the current folder, which is also the start when the edit
    // is empty.
    const QString dir = path.isEmpty() ? QDir::currentPath() : QFileInfo(path).absolutePath() + u'/';
    const QString file =
        Dialogs().OpenFileName(QStringLiteral("Выбор программы"), dir, QStringLiteral("Программы (*)"));
    if (!file.isEmpty())
        eUpdateFile_->setText(file);
}

void TFormLwStyle::EUpdateFileExit()
{
    const QString path = TrimmedText(eUpdateFile_);
    // An empty path passes without a message. A missing file is reported and the text stays in the
    // edit for correction.
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        ShowMessage(u'"' + path + QStringLiteral("\" Не существует"));
        eUpdateFile_->setFocus();
    }
}

void TFormLwStyle::BtnFtpTestClick()
{
    // The test uses what stands in the edits now, so settings can be tried before OK stores them.
    TFtpUpdateSettings settings;
    settings.FtpHost = TrimmedText(eFtpHost_);
    settings.FtpUsername = TrimmedText(eFtpUsername_);
    // An untouched password edit is empty even when a password is stored, so the stored one is
    // read for the test.
    settings.FtpPassword =
        eFtpPassword_->isModified() ? TrimmedText(eFtpPassword_) : ReadSelfUpdateSettings().FtpPassword;
    settings.FtpDir = TrimmedText(eFtpDir_);
    try {
        TestFtpConnection(settings);
    } catch (const std::exception& e) {
        // The client's message goes to the program-wide handler here: an
        // exception must not cross Qt's event dispatch, which is built
        // without unwinding.
        TLwApplication::HandleException(e);
        return;
    }
    // Reached when TestFtpConnection returns without throwing; a failure has left through the
    // handler above.
    ShowMessage(QStringLiteral("Ok"));
}
