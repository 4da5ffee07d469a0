/*
 * Prints or shows a report that the program fills from its own data, using a stored workbook
 * template. TXLSimpleEngine holds the parameters and data sources and answers the template's
 * requests for row counts and field values while it is being filled. TXLObjectSimple finds the
 * template by name and Arm, keeps the print settings, fills the workbook in a temporary folder and
 * opens or prints it, if needed with fronts and backs apart. The two functions at the end map a
 * command number to these steps; FindReport has to run before printing, since it sets the header
 * PrintEx reads.
 */
#include "libmain/print/xlreports/gui/xlobjectsimple.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/formxlcfg.h"
#include "libmain/print/xlreports/gui/formxlreportsimple.h"
#include "libmain/print/xlreports/xlreportrun.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

// One data source of the engine, in either of two forms: with DataSet set the values come from
// that live data set, otherwise from Fields and Rows held here.
struct TXLSimpleEngine::TSource {
    QString Alias;
    QString RangeName;
    const TLwDataSet* DataSet = nullptr;
    QStringList Fields;
    QList<QVariantList> Rows;
    int Row = 0;
    // A detail's master and the fields both share; Shown holds the rows
    // that match the master's current row.
    QString Master;
    QStringList Keys;
    QList<int> Shown;
    // For a detail, Row counts within Shown: with Shown holding 2 and 5, Row 1 means data row 5.
    // Past the end the result is -1, which FieldValue reads as an empty value.
    int RowIndex() const { return Master.isEmpty() ? Row : Shown.value(Row, -1); }
};

TXLSimpleEngine::TXLSimpleEngine() = default;
// Defined here because destroying the sources needs the full definition of TSource.
TXLSimpleEngine::~TXLSimpleEngine() = default;

void TXLSimpleEngine::Clear()
{
    params_.clear();
    sources_.clear();
}

void TXLSimpleEngine::AddParam(const QString& name, const QVariant& value)
{
    // Names are stored in lower case and ParamValue lowers its argument too, which makes the
    // lookup ignore case.
    params_.insert(name.toLower(), value);
}

void TXLSimpleEngine::AddDataSource(const QString& alias, const QString& rangeName, const TLwDataSet* dataset)
{
    auto s = std::make_unique<TSource>();
    s->Alias = alias;
    s->RangeName = rangeName;
    // Just the pointer is kept, so the data set must stay alive until the workbook has been
    // filled.
    s->DataSet = dataset;
    sources_.push_back(std::move(s));
}

void TXLSimpleEngine::AddRows(const QString& alias, const QString& rangeName, const QStringList& fields,
                              const QList<QVariantList>& rows)
{
    auto s = std::make_unique<TSource>();
    s->Alias = alias;
    s->RangeName = rangeName;
    s->Fields = fields;
    s->Rows = rows;
    sources_.push_back(std::move(s));
}

void TXLSimpleEngine::AddDetailRows(const QString& alias, const QString& rangeName, const QStringList& fields,
                                    const QList<QVariantList>& rows, const QString& master, const QStringList& keys)
{
    AddRows(alias, rangeName, fields, rows);
    sources_.back()->Master = master;
    sources_.back()->Keys = keys;
}

QList<TXlsxBand> TXLSimpleEngine::Bands() const
{
    QList<TXlsxBand> bands;
    for (const auto& s : sources_)
        bands << TXlsxBand{s->Alias, s->RangeName};
    return bands;
}

TXLSimpleEngine::TSource* TXLSimpleEngine::Find(const QString& alias) const
{
    for (const auto& s : sources_) {
        if (s->Alias.compare(alias, Qt::CaseInsensitive) == 0)
            return s.get();
    }
    return nullptr;
}

// Rewinds a source and returns its number of rows; an unknown alias or a closed data set gives 0.
// For a detail it also picks the rows that belong to the master's current row, so the master must
// be positioned first and the detail opened again after each move of the master.
int TXLSimpleEngine::OpenRows(const QString& alias)
{
    TSource* s = Find(alias);
    if (!s)
        return 0;
    s->Row = 0;
    if (s->DataSet)
        return s->DataSet->Active() ? s->DataSet->RowCount() : 0;
    if (s->Master.isEmpty())
        return int(s->Rows.size());
    s->Shown.clear();
    QVariantList wanted;
    QList<int> columns;
    for (const QString& key : s->Keys) {
        QVariant value;
        // The result is not checked: a key field unknown to the master leaves the value empty, and
        // it is then compared as an empty string.
        FieldValue(s->Master, key, value);
        wanted << value;
        columns << int(s->Fields.indexOf(key));
    }
    for (int row = 0; row < s->Rows.size(); ++row) {
        bool same = true;
        // Keys are compared as text without regard to case, so a number 7 matches a string "7".
        // With a master key of 7 and detail keys 7, 8, 7, Shown becomes 0 and 2 and the count is
        // 2.
        for (int k = 0; k < columns.size() && same; ++k)
            same = s->Rows.at(row).value(columns.at(k)).toString().compare(wanted.at(k).toString(), Qt::CaseInsensitive)
                   == 0;
        if (same)
            s->Shown << row;
    }
    return int(s->Shown.size());
}

void TXLSimpleEngine::SetRow(const QString& alias, int row)
{
    if (TSource* s = Find(alias))
        s->Row = row;
}

// False means the source or field is unknown or the data set is closed, and value is then left
// untouched. A known field at a row out of range of the held rows still returns true, with an
// empty value.
bool TXLSimpleEngine::FieldValue(const QString& alias, const QString& field, QVariant& value)
{
    TSource* s = Find(alias);
    if (!s)
        return false;
    if (s->DataSet) {
        const int column = s->DataSet->Active() ? s->DataSet->FieldIndex(field) : -1;
        if (column < 0)
            return false;
        value = s->DataSet->RowValue(s->Row, column);
        return true;
    }
    int column = -1;
    for (int i = 0; i < s->Fields.size() && column < 0; ++i) {
        if (s->Fields[i].compare(field, Qt::CaseInsensitive) == 0)
            column = i;
    }
    if (column < 0)
        return false;
    // Both lookups use value() with its default, so the index -1 from RowIndex does no harm.
    value = s->Rows.value(s->RowIndex()).value(column);
    return true;
}

bool TXLSimpleEngine::ParamValue(const QString& name, QVariant& value)
{
    const auto it = params_.constFind(name.toLower());
    if (it == params_.constEnd())
        return false;
    value = *it;
    return true;
}

namespace {

const QString kReportsSection = QStringLiteral("Reports");

// The hourglass for the time of a build, whatever way it ends.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs one restore. Copying is forbidden
    // because a copy would restore once more than was set.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path));
    return file.readAll();
}

} // namespace

TXLObjectSimple::TXLObjectSimple() = default;
TXLObjectSimple::~TXLObjectSimple() = default;

void TXLObjectSimple::SetReportName(const QString& name)
{
    // The same name in other letter case changes nothing, so Copies and DialogPrint set meanwhile
    // survive.
    if (name.compare(reportName_, Qt::CaseInsensitive) == 0)
        return;
    reportName_ = name;
    if (name.isEmpty())
        return;
    // Defaults come first so that the previous report's settings do not carry over when there is
    // no settings store.
    Copies = 1;
    DialogPrint = false;
    if (const TLwSqlIniFile* settings = ProgramSettings()) {
        Copies = settings->ReadInteger(kReportsSection, CopiesKey(name), 1);
        DialogPrint = settings->ReadBool(kReportsSection, DialogPrintKey(name), false);
    }
}

bool TXLObjectSimple::FindReport()
{
    TXLHdrRec& hdr = Hdr();
    int id = 0;
    try {
        TLwQuery q(hdr.DatabaseName());
        // Several templates may share the name and Arm; the one with the highest ID is taken.
        q.SetSql({QStringLiteral("SELECT ID"), QStringLiteral("FROM XLReportHdr"), QStringLiteral("WHERE Name=:Name"),
                  QStringLiteral("AND Arm=:Arm"), QStringLiteral("ORDER BY ID DESC"), QStringLiteral("LIMIT 1")});
        q.SetParam(QStringLiteral("Name"), reportName_);
        q.SetParam(QStringLiteral("Arm"), Arm);
        RunQuery(&q, true);
        if (!q.IsEmpty())
            id = q.FieldByName(QStringLiteral("ID")).AsInteger();
        q.Close();
    } catch (const std::exception& e) {
        // A failed query is shown to the user and then handled as a report that was not found.
        ShowQueryError(e);
        id = 0;
    }
    if (!hdr.Active())
        hdr.Open();
    // The header gets the name, Arm and comment even when nothing was found, so the card opened
    // for a new template has them. A found record is read over these values.
    hdr.Clear();
    hdr.FieldByName(QStringLiteral("Name"))->SetAsString(reportName_);
    hdr.FieldByName(QStringLiteral("Arm"))->SetAsString(Arm);
    hdr.FieldByName(QStringLiteral("Comm"))->SetAsString(Comm);
    // A record that can no longer be read counts as not found, which keeps HdrCode and the result
    // in step.
    if (id != 0 && !hdr.ReadByKey(id))
        id = 0;
    SetHdrCode(id);
    return id != 0;
}

bool TXLObjectSimple::Execute(int mode)
{
    TFormXLReportSimple form(*this);
    form.Open(mode);
    return RunModal(form) == QDialog::Accepted;
}

bool TXLObjectSimple::EditPrintSettings()
{
    TFormXLCfg form;
    form.ECopies()->setText(QString::number(Copies));
    form.EDialogPrint()->setChecked(DialogPrint);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    Copies = TXLReportRun::CopiesFromText(form.ECopies()->text());
    DialogPrint = form.EDialogPrint()->isChecked();
    if (TLwSqlIniFile* settings = ProgramSettings()) {
        try {
            // The defaults 1 and false given here are the same ones SetReportName reads with; the
            // two places must agree.
            settings->WriteIntegerDef(kReportsSection, CopiesKey(reportName_), 1, Copies);
            settings->WriteBoolDef(kReportsSection, DialogPrintKey(reportName_), false, DialogPrint);
        } catch (const std::exception& e) {
            // A failed write is shown, but the new values stay in force for this object and the
            // method still returns true.
            ShowQueryError(e);
        }
    }
    return true;
}

bool TXLObjectSimple::Print(bool toPrinter, bool showDialog)
{
    return PrintEx(false, QString(), toPrinter, showDialog);
}

// Asked by PrintInOrder about each visible sheet, numbered from 1; false leaves the sheet out of
// the print list. Here every sheet is accepted.
bool TXLObjectSimple::PrepareData(int sheetIndex)
{
    Q_UNUSED(sheetIndex);
    return true;
}

// Builds the workbook and then opens, saves or prints it. Exceptions are shown and turned into
// false, so callers need not catch them.
bool TXLObjectSimple::PrintEx(bool keepOpen, const QString& fileName, bool toPrinter, bool showDialog)
{
    TWaitCursor wait;
    // The folder and its files are deleted when the method returns, by whatever path.
    QTemporaryDir dir;
    try {
        if (!dir.isValid())
            throw Exception(QStringLiteral("Не удалось создать временную папку отчета"));
        QByteArray bytes = XLTemplateBytes(HdrCode() != 0 ? &Hdr() : nullptr, dir.path());
        if (ConvertToXlsx && TXlsxTemplate::IsBinaryWorkbook(bytes)) {
            const QString old = dir.filePath(QStringLiteral("template.xls"));
            QFile file(old);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw Exception(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(old));
            // Closing writes out what is still buffered, so the converter finds the complete file.
            file.close();
            const QString converted = ConvertWorkbookToXlsx(old);
            if (converted.isEmpty())
                return false;
            bytes = ReadFile(converted);
        }
        TXlsxTemplate workbook(bytes);
        // The headers are filled in the loaded template, before Fill writes the workbook out.
        if (FillPageFooters)
            workbook.FillPageHeaders(Engine);
        const QString extension = workbook.HasMacros() ? QStringLiteral("xlsm") : QStringLiteral("xlsx");
        const int copies = Copies < 1 ? 1 : Copies;
        if (!toPrinter) {
            // The file to be shown must not lie in the temporary folder, which is gone as soon as
            // this method returns while the document is still open.
            const QString path = fileName.isEmpty() ? OfficeTempFile(reportName_, extension) : fileName;
            workbook.Fill(Engine.Bands(), Engine, path);
            // Without a file name the document is opened in any case; with one it is opened on
            // keepOpen, and otherwise writing it is enough for success.
            return fileName.isEmpty() || keepOpen ? OpenDocument(path) : true;
        }
        // A file of the run's own goes with its folder; the caller's stays.
        const QString path = fileName.isEmpty()
                                 ? dir.filePath(TXLReportRun::TemplateFileName(reportName_, workbook.HasMacros()))
                                 : fileName;
        workbook.Fill(Engine.Bands(), Engine, path);
        // The print dialog takes precedence: with it the workbook goes out whole and no order of
        // sheets is asked.
        if (showDialog)
            return PrintWorkbook(path, copies, true);
        if (AskPrintOrder || FrontsFirst)
            return PrintInOrder(path, copies);
        return PrintWorkbook(path, copies, false);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

// Prints a copy of the workbook in which the given sheets are hidden. The source stays as it is,
// so the passes of PrintInOrder each start from the same file, and the copy is removed whether
// printing succeeded or not.
bool TXLObjectSimple::PrintShowing(const QString& source, const QString& folder, const QSet<int>& hidden, int copies)
{
    TXlsxTemplate book(ReadFile(source));
    book.HideSheets(hidden);
    const QString path = QDir(folder).filePath(QStringLiteral("Печать_") + QFileInfo(source).fileName());
    book.Write(path);
    const bool printed = PrintWorkbook(path, copies, false);
    QFile::remove(path);
    return printed;
}

bool TXLObjectSimple::PrintInOrder(const QString& path, int copies)
{
    const QList<TXlsxSheetState> sheets = TXlsxTemplate(ReadFile(path)).Sheets();
    if (sheets.isEmpty())
        return PrintWorkbook(path, copies, false);
    // Holds sheet numbers counted from 1, while the sheet states are indexed from 0. Hidden sheets
    // and those PrepareData refuses are left out; if none remain, nothing is printed and the
    // result is true.
    QList<int> list;
    for (int i = 1; i <= sheets.size(); ++i) {
        if (sheets[i - 1].Visible && PrepareData(i))
            list << i;
    }
    bool inOrder = true;
    // With one or two sheets both orders come to the same: the front, a pause to turn the paper,
    // the back. The question makes sense from three sheets on.
    if (list.size() > 2 && AskPrintOrder) {
        const QString key = HdrText(QStringLiteral("Name"));
        int choice = 0;
        // The last choice is remembered under the report's name; any stored value other than 1
        // means fronts first.
        if (TLwSqlIniFile* settings = ProgramSettings())
            choice = settings->ReadInteger(QStringLiteral("SimpleExcel"), key, 0) == 1 ? 1 : 0;
        if (!ChooseFromListDialog(
                QStringLiteral("Выбор режима печати"), QStringLiteral("Последовательность печати:"),
                {QStringLiteral("Печать лицевых, потом обратных сторон"), QStringLiteral("Печать листов по порядку")},
                false, choice))
            return false;
        if (TLwSqlIniFile* settings = ProgramSettings())
            settings->WriteIntegerDef(QStringLiteral("SimpleExcel"), key, 0, choice);
        inOrder = choice == 1;
    } else if (list.size() > 2 && FrontsFirst) {
        inOrder = false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (inOrder) {
        // Sheet by sheet: every sheet but the one printed is hidden, so a
        // sheet of several pages prints whole and nothing else with it.
        QSet<int> all;
        for (int i = 1; i <= sheets.size(); ++i)
            all << i;
        for (int p = 0; p < list.size(); ++p) {
            // Odd positions are backs, so the paper has to be turned before them. For sheets 1, 3,
            // 4 the question comes once, before sheet 3. Any answer but Yes ends the printing, yet
            // counts as success, not as an error.
            if (p % 2 == 1
                && Dialogs().MessageDlg(QStringLiteral("Перевернули печатный лист?"), TMsgDlgType::Confirmation,
                                        mbYes | mbNo)
                       != mrYes)
                return true;
            QSet<int> hidden = all;
            hidden.remove(list[p]);
            if (!PrintShowing(path, folder, hidden, copies))
                return false;
        }
        return true;
    }
    // Fronts (even positions), then backs; sheets outside the list print
    // with both as they are.
    QSet<int> fronts, backs;
    // The position in the list decides, not the sheet number: for sheets 1, 2, 4, 5 the fronts are
    // 1 and 4, the backs 2 and 5. The front pass hides the backs, and the back pass hides the
    // fronts.
    for (int p = 0; p < list.size(); ++p)
        (p % 2 == 0 ? fronts : backs) << list[p];
    if (!fronts.isEmpty()) {
        if (!PrintShowing(path, folder, backs, copies))
            return false;
        if (Dialogs().MessageDlg(QStringLiteral("Перевернули листы?"), TMsgDlgType::Confirmation, mbYes | mbNo)
            != mrYes)
            return true;
    }
    if (!backs.isEmpty())
        return PrintShowing(path, folder, fronts, copies);
    return true;
}

// Runs one command on a report: 6 edits the print settings, 7 opens the card, 2 shows the
// document, and other kinds print it. The search comes first even for 6 and 7, because the card's
// mode depends on its result.
bool RunXLSimpleReport(TXLObjectSimple& report, int kind)
{
    const bool found = report.FindReport();
    if (kind == 6)
        return report.EditPrintSettings();
    // Mode 2 opens the card on the template found, mode 1 on the blank header FindReport prepared.
    if (kind == 7)
        return report.Execute(found ? 2 : 1);
    if (!found) {
        ShowMessage(QStringLiteral("Нет шаблона"));
        return false;
    }
    return report.Print(kind != 2, report.DialogPrint);
}

// Prints one document per key with a single search for the template. An empty key list gives
// false, and the first failure stops the run with false even if earlier documents were printed.
bool RunXLSimpleReportFor(TXLObjectSimple& report, int kind, const QList<int>& keys,
                          const std::function<void(int key)>& setKey)
{
    if (kind == 6 || kind == 7)
        return RunXLSimpleReport(report, kind);
    if (!report.FindReport()) {
        ShowMessage(QStringLiteral("Нет шаблона"));
        return false;
    }
    bool printed = false;
    for (int key : keys) {
        // The caller loads the data of this key here, so it has to come before Print.
        setKey(key);
        if (!report.Print(kind != 2, report.DialogPrint))
            return false;
        printed = true;
        // Showing is for one document.
        if (kind == 2)
            break;
    }
    return printed;
}
