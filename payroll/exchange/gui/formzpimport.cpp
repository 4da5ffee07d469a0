/*
 * Takes an exchange file into the database, either as a plain import or, in branch mode, for one
 * chosen branch. Whenever the file name changes, OpenExchangeFile reads the header and shows its
 * prefix, comment, date and period. On OK the close query checks the branch, asks for consent and
 * calls ImportFile, which reads the header again and runs TPeriodImport; that in turn can call
 * back to ConfirmPlan with the planned changes. The dialog closes only when the import was carried
 * out. SetBranchMode has to be called before the user starts.
 */
#include "payroll/exchange/gui/formzpimport.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/periods.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/exchange/exchangereader.h"
#include "payroll/refs/couref.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTime>
#include <QToolButton>

namespace {

const QString kImportSection = QStringLiteral("ZpExchange");
// A key separate from the export's, so the two dialogs remember different folders.
const QString kLastDirImport = QStringLiteral("LastDirImport");

TFldEdit* AddImportEdit(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const char* name)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new TFldEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetLabelControl(label);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1, 1, 2);
    return edit;
}

// A count with its thousands apart, as accountants read them.
QString GroupedCount(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    // Works from the right, so the positions still to come are not shifted by the blanks put in.
    // For 1234567 the blanks go in at 4 and then at 1, giving "1 234 567"; a number of up to three
    // digits never enters the loop.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return n < 0 ? u'-' + digits : digits;
}

} // namespace

// Tables whose three counts are all zero are left out. If that leaves no line, the text says that
// the file changes nothing, so the question is never an empty list.
QString ImportPlanText(const QList<TImportChange>& plan)
{
    QStringList lines;
    for (const TImportChange& c : plan) {
        if (c.Delete == 0 && c.Replace == 0 && c.Add == 0)
            continue;
        lines << c.Table + QStringLiteral(": удаляется ") + GroupedCount(c.Delete) + QStringLiteral(", заменяется ")
                     + GroupedCount(c.Replace) + QStringLiteral(", добавляется ") + GroupedCount(c.Add);
    }
    if (lines.isEmpty())
        return QStringLiteral("Файл не меняет ни одной записи.");
    return QStringLiteral("Будут изменены записи таблиц:\r\n") + lines.join(QStringLiteral("\r\n"));
}

TFormZpImport::TFormZpImport(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormZpImport"));
    DbBound = false;
    FixedCaptions = true;

    auto* grid = new QGridLayout(Body());
    eFile_ = AddImportEdit(Body(), grid, 0, QStringLiteral("Импорт из файла"), "EFile");
    eFile_->Required = true;
    // The helper has already put the field in the grid; it is taken out to share its cells with
    // the browse button.
    grid->removeWidget(eFile_);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(eFile_, 1);
    eFileButton_ = new QToolButton(Body());
    eFileButton_->setObjectName(QStringLiteral("EFileButton"));
    eFileButton_->setText(QStringLiteral("..."));
    fileRow->addWidget(eFileButton_);
    grid->addLayout(fileRow, 0, 1, 1, 2);

    eClear_ = new QCheckBox(QStringLiteral("Чистить данные перед добавлением"), Body());
    eClear_->setObjectName(QStringLiteral("EClear"));
    grid->addWidget(eClear_, 1, 1, 1, 2);

    lReg_ = new QLabel(QStringLiteral("RUZ"), Body());
    eReg_ = new TLwFldRefLookup(Body());
    eReg_->setObjectName(QStringLiteral("EReg"));
    eReg_->SetSysNo(kCouRefNumber);
    eReg_->SetByShifr(true);
    eReg_->SetLabelControl(lReg_);
    eReg_->setMaximumWidth(110);
    eRegName_ = new QLabel(Body());
    eRegName_->setObjectName(QStringLiteral("ERegName"));
    eReg_->SetDisplayControl(eRegName_);
    lReg_->setBuddy(eReg_);
    grid->addWidget(lReg_, 2, 0);
    grid->addWidget(eReg_, 2, 1);
    grid->addWidget(eRegName_, 2, 2);

    ePrefix_ = AddImportEdit(Body(), grid, 3, QStringLiteral("Префикс"), "EPrefix");
    eComm_ = AddImportEdit(Body(), grid, 4, QStringLiteral("Комментарий"), "EComm");
    auto* dateLabel = new QLabel(QStringLiteral("Дата"), Body());
    eDate_ = new TDateEdit(Body());
    eDate_->setObjectName(QStringLiteral("EDate"));
    grid->addWidget(dateLabel, 5, 0);
    grid->addWidget(eDate_, 5, 1);
    // These three only show what the header says; OpenExchangeFile fills or empties them.
    for (QWidget* w : {static_cast<QWidget*>(ePrefix_), static_cast<QWidget*>(eComm_), static_cast<QWidget*>(eDate_)})
        w->setEnabled(false);

    eProgress_ = new QProgressBar(Body());
    eProgress_->setObjectName(QStringLiteral("EProgress"));
    eProgress_->setValue(0);
    grid->addWidget(eProgress_, 6, 0, 1, 3);
    lMess_ = new QLabel(Body());
    lMess_->setObjectName(QStringLiteral("LMess"));
    grid->addWidget(lMess_, 7, 0, 1, 3);
    grid->setColumnStretch(2, 1);

    connect(eFileButton_, &QToolButton::clicked, this, [this] { BrowseFile(); });
    // Runs on every edit, so while a path is being typed the label shows why the header cannot be
    // read yet, until the name is complete.
    connect(eFile_, &QLineEdit::textChanged, this, [this] { OpenExchangeFile(); });

    SetMode(kOpChange);
    BtnOk()->setText(GetOkCaption());
    BtnCancel()->setText(GetCancelCaption());
    QString folder = QCoreApplication::applicationDirPath();
    if (TLwIniFile* ini = UserSettings())
        folder = ini->ReadString(kImportSection, kLastDirImport, folder);
    {
        // The starting text is a bare folder. Without the blocker it would be opened as an
        // exchange file, and the dialog would greet the user with an error.
        const QSignalBlocker quiet(eFile_);
        eFile_->setText(QDir::toNativeSeparators(folder + u'/'));
    }
    SetBranchMode(false);
    resize(520, sizeHint().height());
}

TFormZpImport::~TFormZpImport() = default;

// Clearing and choosing a branch exclude each other. The box is unticked as well as hidden, so
// that a tick set earlier cannot linger unseen, and the branch is required only while its field is
// shown.
void TFormZpImport::SetBranchMode(bool on)
{
    branchMode_ = on;
    eClear_->setVisible(!on);
    if (on)
        eClear_->setChecked(false);
    lReg_->setVisible(on);
    eReg_->setVisible(on);
    eRegName_->setVisible(on);
    eReg_->Required = on;
}

// An empty key converts to 0, which the rest of the dialog takes as "no branch chosen".
int TFormZpImport::GetCou() const
{
    return eReg_->KeyValue().toInt();
}

QString TFormZpImport::GetBaseCaption() const
{
    return QStringLiteral("Импорт данных");
}

QString TFormZpImport::GetOkCaption() const
{
    return QStringLiteral("Импорт");
}

QString TFormZpImport::GetCancelCaption() const
{
    return QStringLiteral("Закрыть");
}

void TFormZpImport::BrowseFile()
{
    const QFileInfo current(eFile_->text());
    QString chosen =
        Dialogs().OpenFileName(GetBaseCaption(), current.filePath(), QStringLiteral("Export files (*.dat)"));
    if (!chosen.isEmpty()) {
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".dat");
        // The signal is held back so that the header is read once, by the call at the end. That
        // call is needed anyway: choosing the same path again changes no text and would send no
        // signal. It also runs after a cancelled choice, for the path already there.
        const QSignalBlocker quiet(eFile_);
        eFile_->setText(QDir::toNativeSeparators(chosen));
    }
    OpenExchangeFile();
}

bool TFormZpImport::OpenExchangeFile()
{
    // Reset before reading, so that after a failure the months are zero and not those of the
    // previous file.
    minMY_ = TDateTime();
    maxMY_ = TDateTime();
    try {
        const TExchangeHeader header = ReadExchangeFileHeader(eFile_->text().trimmed());
        minMY_ = header.MinMY;
        maxMY_ = header.MaxMY;
        ePrefix_->setText(header.Prefix);
        eComm_->setText(header.Comm);
        eDate_->SetDate(header.Date);
        if (branchMode_) {
            eReg_->SetKeyValue(header.Cou);
            // A file that names its branch fixes it: with Cou 5 the field shows 5 and is locked.
            // With 0 the field is open and the user has to choose.
            eReg_->setEnabled(header.Cou == 0);
        }
        lMess_->clear();
        // The title covers whole months: for February to March 2023 the period runs from
        // 01.02.2023 to 31.03.2023.
        setWindowTitle(GetBaseCaption() + u' ' + PeriodToStr(false, FirstDayOfMonth(minMY_), LastDayOfMonth(maxMY_)));
        return true;
    } catch (const Exception& e) {
        ePrefix_->clear();
        eComm_->clear();
        eDate_->SetDate(TDateTime());
        // The label also carries the reason to ImportFile, which shows this text in an error box.
        lMess_->setText(e.Message());
        setWindowTitle(GetBaseCaption());
        return false;
    }
}

void TFormZpImport::ShowExchangeStep(const QString& text)
{
    lMess_->setText(text + u' ' + Now().ToQTime().toString(QStringLiteral("HH:mm:ss")));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Called back from within the import, while ImportFile's wait cursor is set. That cursor is taken
// off for the question and put back before returning, so the cursor stack is as deep as before.
bool TFormZpImport::ConfirmPlan(const QList<TImportChange>& plan)
{
    QApplication::restoreOverrideCursor();
    const bool yes = AskYesNo(ImportPlanText(plan) + QStringLiteral("\r\nПродолжить импорт?"), GetBaseCaption(), true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return yes;
}

void TFormZpImport::AfterCloseQuery(bool& canClose)
{
    // The dialog closes with OK only when the file went in: the branch
    // merge takes the branch and the period only then.
    canClose = false;
    // Checked before the question, so nobody is asked to confirm an import that cannot start.
    if (branchMode_ && GetCou() == 0) {
        ShowWarning(QStringLiteral("Не выбран RUZ"));
        return;
    }
    QString question = QStringLiteral("На вашу базу данных будут зачитаны данные с файла.");
    if (eClear_->isChecked())
        question += QStringLiteral("\r\nПредварительно база данных будет очищена.");
    question += QStringLiteral("\r\nВы действительно этого хотите?");
    if (!AskYesNo(question, GetBaseCaption(), true))
        return;
    canClose = ImportFile();
}

bool TFormZpImport::ImportFile()
{
    // The header is read again because the file may have changed or gone since it was last shown;
    // an unreadable one ends the import before any data is taken in.
    if (!OpenExchangeFile()) {
        ShowError(lMess_->text());
        return false;
    }
    TImportParams params;
    params.FileName = eFile_->text().trimmed();
    params.BranchMode = branchMode_;
    // The mode decides both values: a plain import passes branch 0, and a branch import never asks
    // for clearing, whatever the box holds.
    params.Cou = branchMode_ ? GetCou() : 0;
    params.Clear = !branchMode_ && eClear_->isChecked();
    TPeriodImport import;
    import.OnStatus = [this](const QString& status) { ShowExchangeStep(status);
};
import.OnProgress = [this](qint64 position, qint64 maximum) {
    // The bar works with int, so a larger 64-bit maximum is cut to the int limit, and the position
    // to the bar's maximum.
    eProgress_->setMaximum(int(qMin<qint64>(maximum, std::numeric_limits<int>::max())));
eProgress_->setValue(int(qMin<qint64>(position, eProgress_->maximum())));
}
;
import.OnConfirm = [this](const QList<TImportChange>& plan) { return ConfirmPlan(plan);
}
;
QApplication::setOverrideCursor(Qt::WaitCursor);
// Takes off one cursor on every return, so each place below that removes the wait cursor for a
// message must set it again.
const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
bool done = false;
try {
    done = import.Run(params);
} catch (const std::exception& e) {
    eProgress_->setValue(0);
    lMess_->clear();
    QApplication::restoreOverrideCursor();
    ShowQueryError(e);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return false;
}
eProgress_->setValue(0);
// A false result without an exception is reported as a cancelled import, and the dialog stays
// open.
if (!done) {
    lMess_->setText(QStringLiteral("Импорт отменен"));
    return false;
}
lMess_->setText(QStringLiteral("Полный успех"));
QApplication::restoreOverrideCursor();
ShowMessage(QString::fromUtf16(kImportDone));
QApplication::setOverrideCursor(Qt::WaitCursor);
// The folder is remembered only after a successful import, so a cancelled or failed one does not
// change where the dialog starts next time.
if (TLwIniFile* ini = UserSettings())
    ini->WriteStringDef(kImportSection, kLastDirImport, QString(), QFileInfo(params.FileName).absolutePath());
return true;
}

void RegisterImportCommands()
{
    RegisterPayrollCommand(QStringLiteral("NImport"), [](QWidget* mainForm) {
        // The menu command uses the form as constructed, that is, in plain mode with the clearing
        // box visible.
        TFormZpImport form(mainForm);
        RunModal(form);
    });
}
