/*
 * Carries out the copying of settings to a folder or back, as a modal dialog whose mode, fixed at
 * construction, picks the direction. Run hands the folder to a TSetsSave, together in save mode
 * with the employee keys and the particulars gathered by MakeInfo, and that object reports back
 * through Progress and an error question. The keys in empKeys_ are what a save uses; the text
 * beside them is only for show. The folder is read from the user's settings when the form is built
 * and written back when it is destroyed.
 */
#include "payroll/exchange/gui/formsavesets.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/sellstform.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/msgbox.h"
#include "payroll/core/payrollcommands.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace {

const QString kSaveSetsSection = QStringLiteral("FormSaveSets");
const QString kLastDir = QStringLiteral("LastDir");

QToolButton* SetsChooseButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    return button;
}

} // namespace

TFormSaveSets::TFormSaveSets(int mode, QWidget* parent) : TEditForm(parent), mode_(mode)
{
    setObjectName(QStringLiteral("FormSaveSets"));
    // Only 1 means save; any other mode behaves as restore.
    const bool save = mode_ == 1;
    setWindowTitle(save ? QStringLiteral("Сохранение настройки") : QStringLiteral("Считывание настройки"));
    auto* grid = new QGridLayout(Body());
    auto* dirLabel = new QLabel(QStringLiteral("Каталог сохранения:"), Body());
    eDir_ = new TFldEdit(Body());
    eDir_->setObjectName(QStringLiteral("eDir"));
    eDir_->SetLabelControl(dirLabel);
    dirLabel->setBuddy(eDir_);
    eDirButton_ = SetsChooseButton(Body(), "eDirButton");
    grid->addWidget(dirLabel, 0, 0);
    grid->addWidget(eDir_, 0, 1);
    grid->addWidget(eDirButton_, 0, 2);

    auto* empLabel = new QLabel(QStringLiteral("Список работников:"), Body());
    eEmp_ = new TFldEdit(Body());
    eEmp_->setObjectName(QStringLiteral("eEmp"));
    // Read-only because the text is never parsed back into keys; the choice changes through
    // eEmpCheck alone.
    eEmp_->setReadOnly(true);
    eEmp_->SetLabelControl(empLabel);
    empLabel->setBuddy(eEmp_);
    eEmpButton_ = SetsChooseButton(Body(), "eEmpButton");
    grid->addWidget(empLabel, 1, 0);
    grid->addWidget(eEmp_, 1, 1);
    grid->addWidget(eEmpButton_, 1, 2);
    // Restore is given nothing but the folder, so the employee choice is open only for a save.
    eEmp_->setEnabled(save);
    eEmpButton_->setEnabled(save);

    eBar_ = new QProgressBar(Body());
    eBar_->setObjectName(QStringLiteral("eBar"));
    eBar_->setRange(0, 100);
    eBar_->setValue(0);
    grid->addWidget(eBar_, 2, 0, 1, 3);
    auto* msgRow = new QHBoxLayout;
    lMsg_ = new QLabel(QStringLiteral("Обрабатывается файл: "), Body());
    lMsg_->setObjectName(QStringLiteral("lMsg"));
    lMsg_->hide();
    lFileName_ = new QLabel(Body());
    lFileName_->setObjectName(QStringLiteral("lFileName"));
    msgRow->addWidget(lMsg_);
    msgRow->addWidget(lFileName_, 1);
    grid->addLayout(msgRow, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    BtnOk()->setText(save ? QStringLiteral("Сохранить") : QStringLiteral("Восстановить"));
    BtnCancel()->setText(QStringLiteral("Выход"));
    connect(eDirButton_, &QToolButton::clicked, this, [this] { eDirCheck(); });
    connect(eEmpButton_, &QToolButton::clicked, this, [this] { eEmpCheck(); });
    // Without user settings the field simply starts empty.
    if (TLwIniFile* ini = UserSettings())
        eDir_->setText(ini->ReadString(kSaveSetsSection, kLastDir, QString()));
    resize(560, sizeHint().height());
}

// The folder is stored however the dialog was closed, even if nothing was run. The edit still
// exists here, since child widgets are deleted later, by the QWidget destructor.
TFormSaveSets::~TFormSaveSets()
{
    if (TLwIniFile* ini = UserSettings())
        ini->WriteString(kSaveSetsSection, kLastDir, eDir_->text());
}

void TFormSaveSets::eDirCheck()
{
    const QString folder = Dialogs().ChooseFolder(windowTitle(), eDir_->text());
    // An empty result leaves the folder as it was.
    if (!folder.isEmpty())
        eDir_->setText(QDir::toNativeSeparators(folder));
}

// Passes the current keys to the list as comma-joined text, for example 7 and 12 as "7,12", and
// reads the new choice back from the same string. The callback collects the personnel numbers for
// display on the way.
void TFormSaveSets::eEmpCheck()
{
    const QString old = eEmp_->text();
    eEmp_->clear();
    QStringList keys;
    for (int k : std::as_const(empKeys_))
        keys << QString::number(k);
    QString codes = keys.join(u',');
    QStringList numbers;
    const bool chosen = SelectFromListDialog(
        true, TLstTempl{QStringLiteral("KeyEmp"), QStringLiteral("Name")}, codes,
        [&numbers](TLwQuery& q) { numbers << q.FieldByName(QStringLiteral("TabNum")).AsString().trimmed(); },
        {QStringLiteral("SELECT KeyEmp,TabNum,TabNum || ' ' || Fio AS Name"), QStringLiteral("FROM ZpEmp"),
         QStringLiteral("ORDER BY Name")},
        QStringLiteral("Список работников"));
    // Without a choice the cleared text is put back; empKeys_ has not been touched yet, so both
    // still agree.
    if (!chosen) {
        eEmp_->setText(old);
        return;
    }
    empKeys_.clear();
    // Skipping empty parts matters for an empty choice: splitting "" would otherwise give one
    // empty part, which toInt turns into employee 0.
    for (const QString& k : codes.split(u',', Qt::SkipEmptyParts))
        empKeys_ << k.trimmed().toInt();
    // The keys are sorted but the numbers are not, so the two lists must not be matched by
    // position.
    std::sort(empKeys_.begin(), empKeys_.end());
    eEmp_->setText(numbers.join(u','));
}

TSetsSaveInfo TFormSaveSets::MakeInfo() const
{
    TSetsSaveInfo info;
    // Never run; it only gives access to the database that queries use by default. Without one,
    // the user, server and database entries are left unfilled.
    TLwQuery probe;
    if (TLwVirtualDatabase* db = probe.Database()) {
        info.UserName = db->LoginName() + u' ' + db->Connection().User();
        info.ServerName = db->ServerName;
        info.ServerVersion = db->ServerVersionText;
        info.DatabaseName = db->DbName.isEmpty() ? db->DatabaseName() : db->DbName;
    }
    info.Date = Now().ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        info.ProgramName = main->windowTitle();
    // The first argument is the program itself and is dropped: "app a b" gives "a,b".
    info.ProgramParam = QCoreApplication::arguments().mid(1).join(u',');
    QStringList keys;
    for (int k : empKeys_)
        keys << QString::number(k);
    info.EmpCodes = keys.join(u',');
    return info;
}

void TFormSaveSets::Progress(int position, int count, const QString& table)
{
    // The maximum goes first, because QProgressBar ignores a value outside its range: position 120
    // of 150 would be lost while the maximum is still 100.
    eBar_->setMaximum(count);
    eBar_->setValue(position);
    lFileName_->setText(table);
    // The run occupies the GUI thread, so the bar and the table name are repainted only when
    // events are handled here.
    QCoreApplication::processEvents();
}

void TFormSaveSets::BtnOkClick()
{
    Run();
}

void TFormSaveSets::Run()
{
    const QString folder = CleanSetsFolder(eDir_->text());
    // The cleaned path is shown, so the folder remembered later is the one the run used.
    eDir_->setText(folder);
    // An earlier run left its own table count as the maximum.
    eBar_->setRange(0, 100);
    eBar_->setValue(0);
    lMsg_->show();
    // Takes down the progress labels on each way out, after the closing message has been answered.
    const auto idle = qScopeGuard([this] {
        lMsg_->hide();
        lFileName_->clear();
    });
    TSetsSave sets;
    sets.OnProgress = [this](int position, int count, const QString& table) { Progress(position, count, table); };
    const bool save = mode_ == 1;
    // The user's answer goes back to TSetsSave as the handler's result.
    sets.OnError = [this, save](const QString& name, const QString& error) {
        return AskYesNo(
            (save ? QStringLiteral("Ошибка сохранения файла '") : QStringLiteral("Ошибка восстановления файла '"))
                + name + QStringLiteral("'.\r\n") + error + QStringLiteral("\r\nПродолжить?"),
            windowTitle(), false);
    };
    try {
        if (save) {
            sets.Save(folder, empKeys_, MakeInfo());
            ShowMessage(QString::fromUtf16(kSetsSaved));
        } else if (sets.Restore(folder)) {
            ShowMessage(QString::fromUtf16(kSetsCopied));
        } else {
            // A restore that returns false explains itself through Message, while failures thrown
            // as exceptions go to the handler below.
            ShowWarning(sets.Message());
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

void ShowSaveSets(int mode, const QList<int>& empKeys, QWidget* parent)
{
    TFormSaveSets form(mode, parent);
    form.SetEmpKeys(empKeys);
    RunModal(form);
}

// Both commands start with no employees chosen. The main form becomes the parent, from which
// MakeInfo takes the program name.
void RegisterSaveSetsCommands()
{
    RegisterPayrollCommand(QStringLiteral("nSaveSets"), [](QWidget* mainForm) { ShowSaveSets(1, {}, mainForm); });
    RegisterPayrollCommand(QStringLiteral("nRestoreSets"), [](QWidget* mainForm) { ShowSaveSets(0, {}, mainForm); });
}
