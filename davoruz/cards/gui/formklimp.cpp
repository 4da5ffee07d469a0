/*
 * Lets the clerk name the classifier's three dbf files and loads them when the form is confirmed.
 * The button handlers do no more than put chosen paths into the editors; picking the main file
 * also proposes the streets and houses files that lie beside it. CheckAll then takes the paths
 * from the editors' text, so a path typed by hand counts as much as a chosen one, and the result
 * of the load becomes the result of the check.
 */
#include "davoruz/cards/gui/formklimp.h"

#include "davoruz/cards/kladrimport.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QPushButton>

namespace {

const QString kFilter = QStringLiteral("dbf файлы (*.dbf)");

// The file of that name in the folder, found without regard to case (the
// classifier is distributed as "STREET.DBF" as well as "Street.dbf"); the
// name as given when the folder holds none.
QString FileInFolder(const QDir& folder, const QString& name)
{
    // The exact spelling is tried first: a case-sensitive file system may hold both "Street.dbf"
    // and "STREET.DBF", and then the one asked for has to win.
    const QStringList found = folder.entryList({name}, QDir::Files | QDir::CaseSensitive);
    if (!found.isEmpty())
        return folder.filePath(found.first());
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    // A path is returned even when no such file exists, so the editor shows which name was
    // expected and the clerk can correct it.
    return folder.filePath(name);
}

TLwEditCustom* FileEditor(QWidget* parent, const char* name)
{
    auto* editor = new TLwEditCustom(parent);
    editor->setObjectName(QString::fromLatin1(name));
    editor->SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
    editor->SetButtonCommonImage(36);
    editor->setMinimumWidth(380);
    return editor;
}

} // namespace

TFormKlImp::TFormKlImp(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormKlImp"));
    DbBound = false;
    FixedCaptions = true;
    setWindowTitle(QStringLiteral("Импорт КЛАДРа"));
    auto* form = new QFormLayout(Body());
    eKladr_ = FileEditor(Body(), "eKladr");
    eStreet_ = FileEditor(Body(), "eStreet");
    eHome_ = FileEditor(Body(), "eHome");
    eKladr_->OnButtonClick = [this](QObject*) { EKladrButtonClick(); };
    eStreet_->OnButtonClick = [this](QObject*) { EStreetButtonClick(); };
    eHome_->OnButtonClick = [this](QObject*) { EHomeButtonClick(); };
    form->addRow(QStringLiteral("Файл с КЛАДРом"), eKladr_);
    form->addRow(QStringLiteral("Файл для улиц"), eStreet_);
    form->addRow(QStringLiteral("Файл для домов"), eHome_);
    SetMode(kOpChange);
}

// The start folder of all three file dialogs comes from the main editor's text. With
// "C:\kladr\KLADR.DBF" there the streets dialog opens in C:/kladr; with the editor blank the
// result is empty and names no folder.
QString TFormKlImp::Folder() const
{
    const QString main = eKladr_->text().trimmed();
    return main.isEmpty() ? QString() : QFileInfo(main).absolutePath();
}

// A new main file replaces both other paths, including ones chosen by hand, so it has to be picked
// before them. Cancelling the dialog leaves all three as they were.
void TFormKlImp::EKladrButtonClick()
{
    const QString file = Dialogs().OpenFileName(QStringLiteral("Выбор файла импорта КЛАДРа"), Folder(), kFilter);
    if (file.isEmpty())
        return;
    eKladr_->setText(QDir::toNativeSeparators(file));
    const QDir folder = QFileInfo(file).absoluteDir();
    eStreet_->setText(QDir::toNativeSeparators(FileInFolder(folder, QStringLiteral("Street.dbf"))));
    eHome_->setText(QDir::toNativeSeparators(FileInFolder(folder, QStringLiteral("doma.dbf"))));
}

void TFormKlImp::EStreetButtonClick()
{
    const QString file = Dialogs().OpenFileName(QStringLiteral("Выбор файла импорта улиц"), Folder(), kFilter);
    if (!file.isEmpty())
        eStreet_->setText(QDir::toNativeSeparators(file));
}

void TFormKlImp::EHomeButtonClick()
{
    const QString file = Dialogs().OpenFileName(QStringLiteral("Выбор файла импорта домов"), Folder(), kFilter);
    if (!file.isEmpty())
        eHome_->setText(QDir::toNativeSeparators(file));
}

bool TFormKlImp::CheckAll()
{
    // The form's own checks come first, so a form they refuse starts no import.
    if (!TChildFormAvto::CheckAll())
        return false;
    TKladrImport import;
    import.MainFile = eKladr_->text().trimmed();
    import.StreetFile = eStreet_->text().trimmed();
    import.HomeFile = eHome_->text().trimmed();
    // Returning false after the error keeps the paths in the window for another try.
    if (!import.Run()) {
        ShowError(import.Error);
        return false;
    }
    ShowMessage(QStringLiteral("Загрузка закончена"));
    return true;
}

void RunKladrImport(QWidget* parent)
{
    TFormKlImp form(parent);
    RunModal(form);
}
