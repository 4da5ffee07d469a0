/*
 * Prints a registry through workbook templates in two ways. TRepReestrExcel asks for the month and
 * signers with TFormReestrExcel, loads the registry's data and prints one form.
 * PrintAlfaBankRegistry loads the data once and gives it to two TRepReestr objects, the first for
 * the printed form and the second, if it has a template, for a workbook saved to a folder. Both
 * ways load their engine through FillEngine, and the signers' texts and the folder are kept in the
 * program settings.
 */
#include "payroll/sheets/gui/registryfiles/excelregistries.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/print/xlreports/xlreportrun.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/print/xlreports/xlsxtemplate.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

const QString kFormSection = QStringLiteral("FormReestrExcel");
// The list's class name without its "T", then "_print".
const QString kPrintSection = QStringLiteral("GridBankExportHdr_print");
const QString kFolderKey = QStringLiteral("ALFABankDir");

// Without a settings store this gives an empty string and WriteSetting does nothing, so the
// dialogs still work but remember nothing.
QString Setting(const QString& section, const QString& key)
{
    TLwSqlIniFile* settings = ProgramSettings();
    return settings ? settings->ReadString(section, key, QString()) : QString();
}

void WriteSetting(const QString& section, const QString& key, const QString& value)
{
    if (TLwSqlIniFile* settings = ProgramSettings())
        settings->WriteString(section, key, value);
}

// Clears the engine first, so that a second fill does not add to the parameters and rows of the
// one before. alias names the source of the rows and range the template band they fill.
void FillEngine(TXLSimpleEngine& engine, const TRegistryWorkbookData& data, const QString& alias, const QString& range)
{
    engine.Clear();
    for (const auto& p : data.Params)
        engine.AddParam(p.first, p.second);
    engine.AddRows(alias, range, data.Fields, data.Rows);
}

// May be called only while there is a current database, as its pointer is used directly.
PgConnection& ExportConnection()
{
    return CurDatabase()->Connection();
}

} // namespace

TFormReestrExcel::TFormReestrExcel(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormReestrExcel"));
    setWindowTitle(QStringLiteral("Печать реестра (Excel)"));
    auto* layout = new QVBoxLayout(this);
    auto* periodRow = new QHBoxLayout;
    auto* periodLabel = new QLabel(QStringLiteral("Период"), this);
    period_ = new TMonthYearEdit(this);
    period_->setObjectName(QStringLiteral("ePeriod"));
    period_->Required = true;
    period_->SetLabelControl(periodLabel);
    periodRow->addWidget(periodLabel);
    periodRow->addWidget(period_, 1);
    layout->addLayout(periodRow);

    auto* signers = new QGroupBox(QStringLiteral("Лица, имеющие право первой подписи"), this);
    auto* grid = new QGridLayout(signers);
    grid->addWidget(new QLabel(QStringLiteral("Должность"), signers), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Расшифровка подписи"), signers), 0, 1);
    auto edit = [signers](const char* name) {
        auto* e = new QLineEdit(signers);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(255);
        return e;
    };
    dol1_ = edit("eDol1");
    signat1_ = edit("eSignat1");
    dol2_ = edit("eDol2");
    signat2_ = edit("eSignat2");
    grid->addWidget(dol1_, 1, 0);
    grid->addWidget(signat1_, 1, 1);
    grid->addWidget(dol2_, 2, 0);
    grid->addWidget(signat2_, 2, 1);
    layout->addWidget(signers);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(QStringLiteral("Печать"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("BtnOk"));
    print->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormReestrExcel::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());
}

// To be called before the dialog is shown, since the constructor leaves the fields unfilled. The
// signers come from the last accepted dialog; the month comes from the caller and is not kept in
// the settings.
void TFormReestrExcel::Load(TDateTime period)
{
    dol1_->setText(Setting(kFormSection, QStringLiteral("Dol1")));
    dol2_->setText(Setting(kFormSection, QStringLiteral("Dol2")));
    signat1_->setText(Setting(kFormSection, QStringLiteral("Signat1")));
    signat2_->setText(Setting(kFormSection, QStringLiteral("Signat2")));
    period_->SetDate(period);
}

TRegistryExcelChoice TFormReestrExcel::Choice() const
{
    // The values go in by position. Four of them are strings, so a swapped pair would still
    // compile and print a post in place of a name.
    return {period_->GetDate(), dol1_->text(), signat1_->text(), dol2_->text(), signat2_->text()};
}

// The month is checked before anything is written, so a refused month leaves the stored signers as
// they were, and so does Cancel, which does not come here.
void TFormReestrExcel::accept()
{
    if (!period_->Validate())
        return;
    WriteSetting(kFormSection, QStringLiteral("Dol1"), dol1_->text());
    WriteSetting(kFormSection, QStringLiteral("Dol2"), dol2_->text());
    WriteSetting(kFormSection, QStringLiteral("Signat1"), signat1_->text());
    WriteSetting(kFormSection, QStringLiteral("Signat2"), signat2_->text());
    QDialog::accept();
}

TRepReestrExcel::TRepReestrExcel()
{
    Arm = QStringLiteral("Wgbk");
    SetReportName(QStringLiteral("Реестр для зачисления денежных средств"));
    Comm = ReportName();
    FillPageFooters = true;
}

// Needs RegistryKey set beforehand. The dialog runs first, and unless it is accepted the method
// returns false before reading the registry or touching the engine. The base class prints only
// after the engine is filled.
bool TRepReestrExcel::Print(bool toPrinter, bool showDialog)
{
    TFormReestrExcel dialog(DialogParent);
    dialog.Load(ZpCurrent().CurCalcMY);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    FillEngine(Engine,
               RegistryExcelData(ExportConnection(), RegistryKey, dialog.Choice(), SvBExpLstVedExists(),
                                 RegistryLinesOrderBy()),
               QStringLiteral("QLst"), QStringLiteral("range_lst"));
    return TXLObjectSimple::Print(toPrinter, showDialog);
}

TRepReestr::TRepReestr(bool additional)
{
    // The leading :: calls the global function, since plain Arm in here is the member assigned on
    // the next line. Without a workstation the label stays empty.
    TVirtualArm* arm = ::Arm();
    Arm = arm ? arm->GetArmLabel() : QString();
    SetReportName(additional ? AdditionalName() : MainName());
    Comm = ReportName();
}

QString TRepReestr::MainName()
{
    return QStringLiteral("Реестр для АЛЬФА-Банка");
}

QString TRepReestr::AdditionalName()
{
    return QStringLiteral("Реестр для АЛЬФА-Банка (дополнительный)");
}

// Looks the report up before using its header. A report that is found but has an empty "Template"
// blob counts as having no template. PrintAlfaBankRegistry calls this on each report before using
// it further.
bool TRepReestr::HasTemplate()
{
    if (!FindReport())
        return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Hdr().LoadBlob(QStringLiteral("Template"), buffer);
    return !buffer.data().isEmpty();
}

void TRepReestr::Prepare(const TRegistryWorkbookData& data)
{
    FillEngine(Engine, data, QStringLiteral("Lst"), QStringLiteral("Lst"));
}

QString TRepReestr::Extension()
{
    // A scratch folder for reading the template; it is deleted with its contents when the method
    // returns.
    QTemporaryDir dir;
    try {
        return TXlsxTemplate(XLTemplateBytes(&Hdr(), dir.path())).HasMacros() ? QStringLiteral("xlsm")
                                                                              : QStringLiteral("xlsx");
    } catch (const std::exception&) {
        // Building says what is wrong with the template.
        return QStringLiteral("xlsx");
    }
}

// Does all the asking and checking before the first page is printed: a missing main template or a
// cancelled folder choice returns false with nothing printed. After that the result speaks for the
// form alone, so true does not mean that a file was made.
bool PrintAlfaBankRegistry(int registryKey)
{
    TRepReestr main;
    if (!main.HasTemplate()) {
        ShowMessage(QStringLiteral("Нет шаблона"));
        return false;
    }
    // The folder is asked only for a file that will be written there.
    TRepReestr additional(true);
    const bool withFile = additional.HasTemplate();
    QString folder;
    if (withFile) {
        const QString kept = Setting(kPrintSection, kFolderKey);
        // The folder used last is offered only while it still exists; otherwise the choice starts
        // in the current directory.
        const QString start = !kept.isEmpty() && QDir(kept).exists() ? kept : QDir::currentPath();
        folder = Dialogs().ChooseFolder(QStringLiteral("Каталог для файла реестра"), start).trimmed();
        if (folder.isEmpty())
            return false;
        // Turns "/reg/out//" into "/reg/out"; a path of a single character is left as it is.
        while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
            folder.chop(1);
    }
    const TOrgRequisites org = TOrgRequisites::Current();
    // Loaded once for both workbooks, so the printed form and the file carry the same figures and
    // date.
    const TRegistryWorkbookData data = AlfaBankData(ExportConnection(), registryKey, org, Today());
    main.Prepare(data);
    main.Copies = 1;
    if (!main.PrintEx(false, QString(), true, false))
        return false;
    if (!withFile)
        return true;
    // Read only for the file's name, which is built from the registry's date and number.
    const TRegistryFileHeader header = LoadRegistryHeader(ExportConnection(), registryKey);
    additional.Prepare(data);
    const QString path = QDir(folder).filePath(
        AlfaAdditionalFileName(org.ShortName, header.RegDate, header.RegNum, additional.Extension()));
    // The form is printed whatever becomes of the file; a file that could
    // not be written has been said so, and no files are said made.
    if (!additional.PrintEx(false, path, false, false))
        return true;
    // Stored only once the file is written, so a failed attempt leaves the earlier folder in the
    // settings.
    WriteSetting(kPrintSection, kFolderKey, folder);
    ShowMessage(QStringLiteral("Файлы созданы"));
    return true;
}
