/*
 * Loads a staff workbook into the database through a small modal form. ImportUvoFromExcel asks for
 * the file and opens it in the form's TUvoLoad, and shows the window only if that worked. The same
 * load object carries the workbook from OpenWorkbook to LoadCards, so opening has to come first.
 * The close query runs the load and ends the dialog as accepted or rejected, which is how the
 * result gets back to the caller.
 */
#include "payroll/exchange/gui/formzpimpexcel.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/messageform.h"
#include "libmain/records/operationcodes.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/core/payrollcommands.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>

namespace {

const QString kExcelSection = QStringLiteral("Excell");
const QString kExcelFileKey = QStringLiteral("CbcFile");

} // namespace

TFormZpImpExcel::TFormZpImpExcel(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormZpImpExcel"));
    DbBound = false;
    FixedCaptions = true;
    auto* row = new QHBoxLayout(Body());
    auto* label = new QLabel(QStringLiteral("Файл"), Body());
    eFile_ = new TFldEdit(Body());
    eFile_->setObjectName(QStringLiteral("EFile"));
    eFile_->SetLabelControl(label);
    // The text is for display only: load_ has been given its path separately, so editing the field
    // would not change what is loaded.
    eFile_->setEnabled(false);
    label->setBuddy(eFile_);
    row->addWidget(label);
    row->addWidget(eFile_, 1);
    SetMode(kOpChange);
    BtnOk()->setText(GetOkCaption());
    setWindowTitle(GetBaseCaption());
    resize(560, sizeHint().height());
}

TFormZpImpExcel::~TFormZpImpExcel() = default;

QString TFormZpImpExcel::GetBaseCaption() const
{
    return QStringLiteral("Импорт карточек работников из Excel");
}

QString TFormZpImpExcel::GetOkCaption() const
{
    return QStringLiteral("Импорт");
}

// The path is shown before the attempt, and LoadCards later takes the file name for its wait
// window from this field. A refusal by Open gives a warning, an exception an error.
bool TFormZpImpExcel::OpenWorkbook(const QString& path)
{
    eFile_->setText(QDir::toNativeSeparators(path));
    try {
        if (load_.Open(path))
            return true;
        ShowWarning(load_.Message());
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    return false;
}

bool TFormZpImpExcel::LoadCards()
{
    TMessageForm wait(this);
    wait_ = &wait;
    // The wait window is a local object, so the pointer must be cleared on every way out, or
    // WaitWindow() would point to a destroyed window.
    const auto forget = qScopeGuard([this] { wait_ = nullptr; });
    wait.setWindowFlag(Qt::WindowStaysOnTopHint);
    wait.SetMessage(QStringLiteral("Загрузка работников из ") + QFileInfo(eFile_->text()).fileName(),
                    load_.RowCount() + 1);
    wait.show();
    // Handles user input too, since otherwise a click on the cancel button would never arrive;
    // returning false asks the load to stop. The callback refers to the local window and is valid
    // only during this call.
    load_.OnRow = [&wait](int row, int) {
        wait.SetPosition(row);
        QApplication::processEvents();
        return !wait.Cancelled();
    };
    bool done = false;
    try {
        done = load_.Run();
    } catch (const std::exception& e) {
        // The wait window stays on top, so it is closed before any message box opens.
        wait.close();
        ShowQueryError(e);
        return false;
    }
    wait.close();
    if (!done && !load_.Message().isEmpty())
        ShowWarning(load_.Message());
    return done;
}

void TFormZpImpExcel::AfterCloseQuery(bool& canClose)
{
    // The window closes after the load however it went: a failed load
    // leaves nothing to retry with the same file.
    canClose = LoadCards();
    if (canClose) {
        ShowMessage(QStringLiteral("Файл записан в базу данных"));
        return;
    }
    ShowError(QStringLiteral("Импорт не удался"));
    // canClose is false here, so the dialog is ended explicitly; its rejected result makes
    // ImportUvoFromExcel return false.
    reject();
}

bool ImportUvoFromExcel(QWidget* parent)
{
    TLwIniFile* ini = UserSettings();
    const QString last = ini ? ini->ReadString(kExcelSection, kExcelFileKey, QString()) : QString();
    const QString path =
        Dialogs().OpenFileName(QStringLiteral("Файл работников"), last, QStringLiteral("Файлы Excell (*.xls *.xlsx)"));
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path)) {
        ShowError(QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) + QStringLiteral("\" не найден"));
        return false;
    }
    // Stored before the workbook is opened, so even a file that turns out to be unusable is
    // proposed next time.
    if (ini)
        ini->WriteString(kExcelSection, kExcelFileKey, path);
    TFormZpImpExcel form(parent);
    if (!form.OpenWorkbook(path))
        return false;
    return RunModal(form) == QDialog::Accepted;
}

void RegisterStaffLoadCommands()
{
    RegisterPayrollCommand(QStringLiteral("NLoadUvoExcel"), [](QWidget* mainForm) { ImportUvoFromExcel(mainForm); });
}
