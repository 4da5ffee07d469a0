/*
 * Lets the user write a range of months to an exchange file and then pass that file to the
 * desktop's mail program. The close query runs the export instead of closing: ExportPeriod gathers
 * the fields into TExportParams, checks period, folder and overwriting in that order, and drives
 * TPeriodExport, whose callbacks feed the message label and the progress bar. A successful export
 * enables sending and stores the user's choices; the constructor reads them back on the next
 * opening. The mail launcher is a replaceable function shared by the whole program.
 */
#include "payroll/exchange/gui/formzpexchange.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/periods.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/exchange/gui/formsavesets.h"
#include "payroll/exchange/gui/formzpcouimport.h"
#include "payroll/exchange/gui/formzpimpexcel.h"
#include "payroll/exchange/gui/formzpimport.h"
#include "payroll/exchange/periodexport.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStandardPaths>
#include <QTime>
#include <QToolButton>

namespace {

// The import dialog keeps its last folder in a section of the same name, under a key of its own.
const QString kSection = QStringLiteral("ZpExchange");

// Holds the current launcher in a function static, made on the first call. It is returned by
// reference so that SetMailLauncher can replace it in place.
TMailLauncher& MailLauncher()
{
    // findExecutable gives an empty path when the program is not installed, and then nothing is
    // started. A true result means only that the process started: startDetached does not wait for
    // it or learn whether a letter was sent.
    static TMailLauncher launcher = [](const QString& program, const QStringList& arguments) {
        const QString path = QStandardPaths::findExecutable(program);
        return !path.isEmpty() && QProcess::startDetached(path, arguments);
    };
    return launcher;
}

// Puts the caption in column 0 and the field across columns 1 to 3 of the row. The parent widget
// owns both, so the returned pointer must not be deleted by the caller.
TFldEdit* AddTextEdit(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const char* name,
                      bool required)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new TFldEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->Required = required;
    edit->SetLabelControl(label);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1, 1, 3);
    return edit;
}

// Unlike AddTextEdit this leaves the placing to the caller, since two month fields share one row.
TMonthYearEdit* MakeMonthEdit(QWidget* parent, const char* name)
{
    auto* edit = new TMonthYearEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->Required = true;
    edit->SetMinYear(1990);
    return edit;
}

} // namespace

// The replacement runs over prefix and date together and before ".dat" is added, so the dot of the
// extension survives. An empty prefix still leaves the underscore: _01_02_2023.dat.
QString MakeExportFileName(const QString& prefix, TDateTime date)
{
    QString name = prefix + u'_' + DateToStrDMY(date);
    // With the separators replaced, a prefix such as "A/B" stays part of one file name instead of
    // naming a subfolder.
    for (QChar c : {u'.', u':', u' ', u'/', u'\\'})
        name.replace(c, u'_');
    return name + QStringLiteral(".dat");
}

// Returns the launcher that was in force, so that the caller can put it back afterwards.
TMailLauncher SetMailLauncher(TMailLauncher launcher)
{
    TMailLauncher previous = MailLauncher();
    MailLauncher() = std::move(launcher);
    return previous;
}

TFormZpExchange::TFormZpExchange(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormZpExchange"));
    DbBound = false;
    FixedCaptions = true;

    auto* grid = new QGridLayout(Body());
    eFile_ = AddTextEdit(Body(), grid, 0, QStringLiteral("Экспорт в файл"), "EFile", true);
    // AddTextEdit has given the field three columns; it leaves the grid here so that it can share
    // those columns with the browse button through a row layout.
    grid->removeWidget(eFile_);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(eFile_, 1);
    eFileButton_ = new QToolButton(Body());
    eFileButton_->setObjectName(QStringLiteral("EFileButton"));
    eFileButton_->setText(QStringLiteral("..."));
    fileRow->addWidget(eFileButton_);
    grid->addLayout(fileRow, 0, 1, 1, 3);
    ePrefix_ = AddTextEdit(Body(), grid, 1, QStringLiteral("Префикс"), "EPrefix", true);

    auto* dateLabel = new QLabel(QStringLiteral("Дата"), Body());
    eDate_ = new TDateEdit(Body());
    eDate_->setObjectName(QStringLiteral("EDate"));
    eDate_->SetDate(Today());
    // The date is fixed when the dialog is built and cannot be edited. The same value goes into
    // the file name, the export parameters and the text of the letter.
    eDate_->setEnabled(false);
    grid->addWidget(dateLabel, 2, 0);
    grid->addWidget(eDate_, 2, 1);
    eComm_ = AddTextEdit(Body(), grid, 3, QStringLiteral("Комментарий"), "EComm", true);

    auto* fromLabel = new QLabel(QStringLiteral("Период с"), Body());
    eMinMY_ = MakeMonthEdit(Body(), "EMinMY");
    auto* toLabel = new QLabel(QStringLiteral("по"), Body());
    eMaxMY_ = MakeMonthEdit(Body(), "EMaxMY");
    grid->addWidget(fromLabel, 4, 0);
    grid->addWidget(eMinMY_, 4, 1);
    grid->addWidget(toLabel, 4, 2);
    grid->addWidget(eMaxMY_, 4, 3);
    // The current calculation month is only the starting value; ReadSettings replaces either end
    // for which a month is stored.
    eMinMY_->SetDate(ZpCurrent().CurCalcMY);
    eMaxMY_->SetDate(ZpCurrent().CurCalcMY);

    eSprFull_ = new QCheckBox(QStringLiteral("Справочники целиком"), Body());
    eSprFull_->setObjectName(QStringLiteral("ESprFull"));
    grid->addWidget(eSprFull_, 5, 1, 1, 3);
    eMail_ = AddTextEdit(Body(), grid, 6, QStringLiteral("Адрес эл. почты"), "EMail", false);
    eProgress_ = new QProgressBar(Body());
    eProgress_->setObjectName(QStringLiteral("EProgress"));
    eProgress_->setValue(0);
    grid->addWidget(eProgress_, 7, 0, 1, 4);
    lMess_ = new QLabel(Body());
    lMess_->setObjectName(QStringLiteral("LMess"));
    grid->addWidget(lMess_, 8, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    btSend_ = new QPushButton(QStringLiteral("Отправить"), PanelBtn());
    btSend_->setObjectName(QStringLiteral("btSend"));
    btSend_->setToolTip(QStringLiteral("F3"));
    // There is nothing to send until ExportPeriod has succeeded.
    btSend_->setEnabled(false);
    // The button goes just before Cancel. If the panel had no box layout, the button would still
    // exist but no layout would place it.
    if (auto* row = qobject_cast<QBoxLayout*>(PanelBtn()->layout()))
        row->insertWidget(row->indexOf(BtnCancel()), btSend_);
    connect(btSend_, &QPushButton::clicked, this, [this] { SendFileByMail(); });
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] {
        // The shortcut belongs to the form and not to the button, so it fires even while the
        // button is disabled; the state has to be checked here.
        if (btSend_->isEnabled())
            SendFileByMail();
    });
    connect(eFileButton_, &QToolButton::clicked, this, [this] { BrowseFile(); });
    connect(ePrefix_, &QLineEdit::textChanged, this, [this] { PrefixChanged(); });

    SetMode(kOpChange);
    // The captions are the dialog's own, not those of a card's mode.
    BtnOk()->setText(GetOkCaption());
    BtnCancel()->setText(GetCancelCaption());
    // This fills the fields, so it has to come after all of them have been created.
    ReadSettings();
    resize(520, sizeHint().height());
}

TFormZpExchange::~TFormZpExchange() = default;

QString TFormZpExchange::GetBaseCaption() const
{
    return QStringLiteral("Экспорт данных за период");
}

QString TFormZpExchange::GetOkCaption() const
{
    return QStringLiteral("Экспорт");
}

QString TFormZpExchange::GetCancelCaption() const
{
    return QStringLiteral("Закрыть");
}

// Sets up defaults first and lets stored values override them one by one. Without a settings store
// the defaults stand: the documents folder (or the home folder), the organisation's name as
// comment, and an empty prefix and address.
void TFormZpExchange::ReadSettings()
{
    TLwIniFile* ini = UserSettings();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString folder = documents.isEmpty() ? QDir::homePath() : documents;
    QString comm = ZpMainSettings().Value(QStringLiteral("Название организации"));
    QString prefix;
    QString mail;
    if (ini) {
        const TDateTime from = ini->ReadDate(kSection, QStringLiteral("MinMY"), TDateTime());
        const TDateTime to = ini->ReadDate(kSection, QStringLiteral("MaxMY"), TDateTime());
        // A zero date means that no month is stored, so the calculation month set by the
        // constructor stays.
        if (!from.IsZero())
            eMinMY_->SetDate(from);
        if (!to.IsZero())
            eMaxMY_->SetDate(to);
        mail = ini->ReadString(kSection, QStringLiteral("eMail"), mail);
        prefix = ini->ReadString(kSection, QStringLiteral("Prefix"), prefix);
        comm = ini->ReadString(kSection, QStringLiteral("Comm"), comm);
        folder = ini->ReadString(kSection, QStringLiteral("LastDirExport"), folder);
    }
    eMail_->setText(mail);
    eComm_->setText(comm);
    {
        // Otherwise the change would run PrefixChanged while the file field is still empty; the
        // full path is put together below from the stored folder.
        const QSignalBlocker quiet(ePrefix_);
        ePrefix_->setText(prefix);
    }
    eFile_->setText(QDir(folder).filePath(MakeExportFileName(prefix, eDate_->Date())));
}

// ExportPeriod calls this only after a successful run, so a refused or failed export leaves these
// choices as they were.
void TFormZpExchange::WriteSettings()
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    ini->WriteStringDef(kSection, QStringLiteral("eMail"), QString(), eMail_->text());
    // Only the folder is kept. The next opening builds the name anew from the prefix and that
    // day's date.
    ini->WriteStringDef(kSection, QStringLiteral("LastDirExport"), QString(), QFileInfo(eFile_->text()).absolutePath());
    ini->WriteStringDef(kSection, QStringLiteral("Prefix"), QString(), ePrefix_->text());
    ini->WriteStringDef(kSection, QStringLiteral("Comm"), QString(), eComm_->text());
    ini->WriteFloatDef(kSection, QStringLiteral("MinMY"), TDateTime(), eMinMY_->GetDate());
    ini->WriteFloatDef(kSection, QStringLiteral("MaxMY"), TDateTime(), eMaxMY_->GetDate());
}

// Keeps the folder and rebuilds the whole name, so a name picked through the browse button is
// replaced as soon as the prefix is edited.
void TFormZpExchange::PrefixChanged()
{
    const QString folder = QFileInfo(eFile_->text()).path();
    eFile_->setText(QDir(folder).filePath(MakeExportFileName(ePrefix_->text(), eDate_->Date())));
}

void TFormZpExchange::BrowseFile()
{
    const QFileInfo current(eFile_->text());
    QString chosen =
        Dialogs().SaveFileName(GetBaseCaption(), current.filePath(), QStringLiteral("Export files (*.dat)"));
    // An empty answer means the user cancelled, and the field keeps its text.
    if (chosen.isEmpty())
        return;
    // The extension is added only when there is none: "march" becomes "march.dat", while
    // "march.txt" stays as typed.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".dat");
    eFile_->setText(QDir::toNativeSeparators(chosen));
}

void TFormZpExchange::ShowExchangeStep(const QString& text)
{
    lMess_->setText(text + u' ' + Now().ToQTime().toString(QStringLiteral("HH:mm:ss")));
    // The export runs in the GUI thread, so the label is repainted only if events are handled
    // here. User input is held back, or a click could start a second export inside the first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormZpExchange::AfterCloseQuery(bool& canClose)
{
    // The dialog stays open after an export, so that the file can be sent.
    canClose = false;
    // The result is not needed: the dialog stays open either way, and ExportPeriod has already
    // told the user how it went.
    ExportPeriod();
}

// Returns false for a bad period, a folder that cannot be made, a refusal to overwrite, or an
// exception from the export. The first three end it before the exporter is created.
bool TFormZpExchange::ExportPeriod()
{
    TExportParams params;
    params.FileName = eFile_->text().trimmed();
    params.Prefix = ePrefix_->text();
    params.Comm = eComm_->text();
    params.Date = eDate_->Date();
    params.MinMY = eMinMY_->GetDate();
    params.MaxMY = eMaxMY_->GetDate();
    params.FullRefs = eSprFull_->isChecked();
    // The period first: a wrong one touches no folder and no file.
    TDateTime first;
    TDateTime last;
    // Only the verdict matters here; the computed bounds are dropped and the exporter receives the
    // two months themselves.
    if (!ExportPeriodBounds(params.MinMY, params.MaxMY, first, last)) {
        ShowWarning(QString::fromUtf16(kBadPeriod));
        return false;
    }
    const QFileInfo file(params.FileName);
    const QString folder = file.absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real failure ends here.
    if (!QDir().mkpath(folder)) {
        ShowError(QStringLiteral("Невозможно создать папку \"") + QDir::toNativeSeparators(folder)
                  + QStringLiteral("\"."));
        return false;
    }
    // The old file stays until the new one is complete.
    if (file.exists()
        && !AskYesNo(QStringLiteral("Файл \"") + params.FileName + QStringLiteral("\" существует! Переписать?"),
                     QString(), true))
        return false;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack. The guard takes off one entry on every way out, so each path
    // below must leave exactly one there.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TPeriodExport exporter;
    exporter.OnStep = [this](const QString& step) { ShowExchangeStep(step); };
    exporter.OnStatus = [this](const QString& status) { ShowExchangeStep(status); };
    exporter.OnProgress = [this](qint64 position, qint64 maximum) {
        // The bar counts in int while the export reports 64-bit values, so both are capped. A
        // maximum of 3000000000 becomes 2147483647, and a position of 2500000000 then shows a full
        // bar.
        eProgress_->setMaximum(int(qMin<qint64>(maximum, std::numeric_limits<int>::max())));
        eProgress_->setValue(int(qMin<qint64>(position, eProgress_->maximum())));
    };
    try {
        exporter.Run(params);
    } catch (const std::exception& e) {
        eProgress_->setValue(0);
        lMess_->clear();
        // The wait cursor comes off so that the error box has the normal one, and is set again
        // afterwards because the guard will remove one entry on return.
        QApplication::restoreOverrideCursor();
        ShowQueryError(e);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    }
    eProgress_->setValue(0);
    lMess_->setText(QStringLiteral("Полный успех"));
    ShowMessage(QStringLiteral("Экспорт прошел успешно!"));
    btSend_->setEnabled(true);
    WriteSettings();
    return true;
}

// Builds a command line for xdg-email with the options first and the address last. The address is
// stored before the launch, so it is kept even if no mail program starts.
void TFormZpExchange::SendFileByMail()
{
    const QString address = eMail_->text().trimmed();
    if (TLwIniFile* ini = UserSettings())
        ini->WriteStringDef(kSection, QStringLiteral("eMail"), QString(), address);
    TDateTime first;
    TDateTime last;
    ExportPeriodBounds(eMinMY_->GetDate(), eMaxMY_->GetDate(), first, last);
    const QString subject = QStringLiteral("Экспорт данных по зарплате ") + PeriodToStr(false, first, last);
    const QString body = QStringLiteral("Дата: ") + DateToStrDMY(eDate_->Date()) + QStringLiteral("\r\nПрефикс: ")
                         + ePrefix_->text() + QStringLiteral("\r\nКомментарий: ") + eComm_->text();
    QStringList arguments = {QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"),
                             body};
    QStringList files;
    // Each non-blank line of the field counts as one file. The paths are made absolute so that
    // they do not depend on the working directory.
    for (const QString& line : eFile_->text().split(u'\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            files << QFileInfo(line.trimmed()).absoluteFilePath();
    for (const QString& f : std::as_const(files))
        arguments << QStringLiteral("--attach") << f;
    // Without an address the argument is left out altogether and the letter has no recipient yet.
    if (!address.isEmpty())
        arguments << address;
    // When the launch fails the user gets the full paths, to attach the files by hand.
    if (!MailLauncher()(QStringLiteral("xdg-email"), arguments))
        ShowMessage(QStringLiteral("Почтовая программа не запускается. Приложите к письму файл:\n")
                    + QDir::toNativeSeparators(files.join(u'\n')));
}

void RegisterExchangeCommands()
{
    // The form lives only for the one modal run, so every opening reads the settings afresh and
    // starts with sending disabled.
    RegisterPayrollCommand(QStringLiteral("NExportDate"), [](QWidget* mainForm) {
        TFormZpExchange form(mainForm);
        RunModal(form);
    });
    RegisterImportCommands();
    RegisterCouImportCommands();
    RegisterStaffLoadCommands();
    RegisterSaveSetsCommands();
}
