/*
 * Writes the same chosen values into many tasks at once. FillMarkedTasks collects the marked rows
 * that qualify, learns from their codes which parameters make sense and whether a calculation is
 * required, and opens the dialog with that. The dialog pairs each column with a tick and an
 * editor, and its accept checks the ticked ones. The values, the rows and the list of employees
 * then go to FillTasksSql, and the resulting statements are run together. The grid's current row
 * is moved during the collection and put back before the dialog opens.
 */
#include "payroll/work/gui/formfillzdn.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/gridtools.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/typednumber.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/keepclosed.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct TFillDef {
    const char16_t* Caption;
    const char* Name;
};
// Indexed by TFillColumn, so the entries must follow that enum. The names become the object names
// with the prefixes cb and e, and the captions of the first three are replaced in the constructor.
const TFillDef kFillDefs[FillColumnCount] = {
    {u"Пар.1", "PPrc"},      {u"Пар.2", "PDays"},         {u"Пар.3", "PSum"},           {u"Сумма вручную", "Calced"},
    {u"За период", "RepMY"}, {u"Действует с", "BegDate"}, {u"по дату", "EndDate"},      {u"Подразделение", "Podr"},
    {u"Категория", "Kat"},   {u"Группа", "GrpCode"},      {u"Система оплат", "VidOpl"}, {u"Бюджет", "Bud"},
    {u"Пачка", "Pac"},       {u"Расчет", "ClcID"},
};

bool IsDate(int column)
{
    return column == FillRepMY || column == FillBegDate || column == FillEndDate;
}

// Text that is not a number gives 0, the same as a typed zero; accept tells the two apart for
// ticked columns by reading the text again.
double ToFloat(const QLineEdit* edit)
{
    double x = 0;
    return ReadTypedNumber(edit->text(), x) ? x : 0;
}

// With month set, text with a single dot gets a first day: 05.2024 is read as 01.05.2024 and then
// reduced to its month. Unreadable text gives the zero date, which accept takes as missing for the
// period.
TDateTime ToDate(const QLineEdit* edit, bool month)
{
    TDateTime date;
    QString text = edit->text().trimmed();
    if (month && text.count(u'.') == 1)
        text = QStringLiteral("01.") + text;
    if (!ReadMaskedDate(text, date))
        return TDateTime();
    return month ? MonthOf(date) : date;
}

// Reads the dataset's current row, so the caller has to move there first. A column the list does
// not have counts as 0, which lets lists with different columns share the same code.
int RowInt(TLwDataSet* rows, const char* name)
{
    const int index = rows->FieldIndex(QString::fromLatin1(name));
    return index < 0 ? 0 : rows->RowValue(rows->CurrentRow(), index).toInt();
}

} // namespace

TFormFillZdn::TFormFillZdn(int nuCode, bool needsCalc, QWidget* parent) : QDialog(parent), needsCalc_(needsCalc)
{
    setObjectName(QStringLiteral("FormFillZdn"));
    setWindowTitle(QStringLiteral("Заполнение заданий"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    // These dashes mean that a parameter is not available. They stay when no code is given or its
    // row cannot be read, and the first three boxes are then disabled.
    QString titles[3] = {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    if (nuCode != 0) {
        TLwQuery query;
        query.SetSql({QStringLiteral("SELECT NuType, ZdFmt FROM ZpNu WHERE Code=") + SqlInt(nuCode)});
        if (TryRunQuery(&query, true) && !query.IsEmpty()) {
            // A transfer takes its percentage and its fixed sum.
            const int nuType = query.FieldByName(QStringLiteral("NuType")).AsInteger();
            TaskParamTitles(nuType, query.FieldByName(QStringLiteral("ZdFmt")).AsInteger(), nuType != 3, titles);
        }
    }
    for (int i = 0; i < FillColumnCount; ++i) {
        const QString name = QString::fromLatin1(kFillDefs[i].Name);
        QString caption = QString::fromUtf16(kFillDefs[i].Caption);
        if (i <= FillPSum)
            caption = titles[i];
        boxes_[i] = new QCheckBox(caption, this);
        boxes_[i]->setObjectName(QStringLiteral("cb") + name);
        edits_[i] = new QLineEdit(this);
        edits_[i]->setObjectName(QStringLiteral("e") + name);
        edits_[i]->setEnabled(false);
        // The period is typed as month and year, the other two dates in full; ToDate is called
        // with the matching flag.
        if (i == FillRepMY)
            edits_[i]->setInputMask(QStringLiteral("99.9999"));
        else if (IsDate(i))
            edits_[i]->setInputMask(QStringLiteral("99.99.9999"));
        grid->addWidget(boxes_[i], i, 0);
        grid->addWidget(edits_[i], i, 1);
        // A parameter the code does not take cannot be set.
        const bool usable = i > FillPSum || (caption != QStringLiteral("-") && !caption.isEmpty());
        boxes_[i]->setEnabled(usable);
        // The lambda needs a copy of the pointer, as i is gone by the time the box is toggled. The
        // editor is also the context object, so the connection ends with it.
        QLineEdit* edit = edits_[i];
        connect(boxes_[i], &QCheckBox::toggled, edit, [edit](bool on) { edit->setEnabled(on); });
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Заполнить"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TFillValues TFormFillZdn::Values() const
{
    TFillValues v;
    // Each editor is read whether ticked or not, and unticking does not clear its text. A value
    // therefore means something only together with its tick.
    for (int i = 0; i < FillColumnCount; ++i)
        v.Ticked[i] = boxes_[i]->isChecked();
    v.PPrc = ToFloat(edits_[FillPPrc]);
    v.PDays = ToFloat(edits_[FillPDays]);
    v.PSum = ToFloat(edits_[FillPSum]);
    // This column carries two values: the tick itself is the flag, and the number beside it is the
    // sum.
    v.Calced = v.Ticked[FillCalced];
    v.CSum = ToFloat(edits_[FillCalced]);
    v.RepMY = ToDate(edits_[FillRepMY], true);
    v.BegDate = ToDate(edits_[FillBegDate], false);
    v.EndDate = ToDate(edits_[FillEndDate], false);
    v.Podr = edits_[FillPodr]->text().toInt();
    v.Kat = edits_[FillKat]->text().toInt();
    v.GrpCode = edits_[FillGrpCode]->text().toInt();
    v.VidOpl = edits_[FillVidOpl]->text().toInt();
    v.Bud = edits_[FillBud]->text().toInt();
    v.Pac = edits_[FillPac]->text().toInt();
    v.ClcID = edits_[FillClcID]->text().toInt();
    return v;
}

void TFormFillZdn::accept()
{
    const TFillValues v = Values();
    // Pairs a column with whether its value is missing. The pair counts only if the column is
    // ticked, and an empty calculation is missing only when one of the codes needs it.
    const std::pair<TFillColumn, bool> required[] = {{FillClcID, needsCalc_ && v.ClcID == 0},
                                                     {FillPodr, v.Podr == 0},
                                                     {FillKat, v.Kat == 0},
                                                     {FillGrpCode, v.GrpCode == 0},
                                                     {FillRepMY, v.RepMY.IsZero()}};
    // Numbers are checked by their text, because Values has already turned unreadable input into
    // 0. A zero that was really typed passes.
    for (const TFillColumn column : {FillPPrc, FillPDays, FillPSum, FillCalced}) {
        double x = 0;
        if (v.Ticked[column] && !ReadTypedNumber(edits_[column]->text(), x)) {
            Dialogs().MessageDlg(QStringLiteral("Неправильно введено число в поле \"%1\"").arg(boxes_[column]->text()),
                                 TMsgDlgType::Warning, mbOK);
            edits_[column]->setFocus();
            return;
        }
    }
    for (const auto& [column, missing] : required)
        if (v.Ticked[column] && missing) {
            Dialogs().MessageDlg(QStringLiteral("Не заполнено поле \"%1\"").arg(boxes_[column]->text()),
                                 TMsgDlgType::Warning, mbOK);
            edits_[column]->setFocus();
            return;
        }
    // Reached only when no check has returned; a refused OK leaves the dialog open with the focus
    // in the field at fault.
    QDialog::accept();
}

bool FillMarkedTasks(TGridTools* grid, const TFillCaller& caller)
{
    TLwDataSet* rows = grid->GetDataSet();
    // Nothing has been asked or changed at this point, so the marks are left alone.
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return false;
    TLwDBGrid* view = grid->Grid();
    const int current = rows->CurrentRow();
    const bool haveEmp = rows->FieldIndex(QStringLiteral("EmpCode")) >= 0;
    QList<TFillRow> qualified;
    int marked = 0;
    bool needsCalc = false;
    bool sameFormat = true;
    int firstCode = caller.NuCode;
    int firstFormat = -1;
    QList<int> checkedCodes;
    const bool anyMarked = !view->Marks().isEmpty();
    for (int row = 0; row < rows->RowCount(); ++row) {
        // The current row stands in only when nothing is marked. With rows 2 and 5 marked and row
        // 3 current, 2 and 5 are taken; without marks, row 3 alone.
        if (!view->IsRowMarked(row) && !(row == current && !anyMarked))
            continue;
        // Counted before the row is tested, so the dialog title tells how many rows were marked,
        // not how many can be filled.
        ++marked;
        // RowInt reads the current row, so the dataset has to stand on this one first.
        rows->SetCurrentRow(row);
        TFillRow r;
        r.KeyZdn = RowInt(rows, "KeyZdn");
        // Lists name the employee column differently; EmpCode wins where it exists.
        r.Emp = haveEmp ? RowInt(rows, "EmpCode") : RowInt(rows, "KeyEmp");
        // A code fixed by the caller replaces the code of the row.
        r.NuCode = caller.NuCode != 0 ? caller.NuCode : RowInt(rows, "NuCode");
        r.NuType = RowInt(rows, "NuType");
        r.VedCode = RowInt(rows, "VedCode");
        r.ParentCalc = RowInt(rows, "ParentCalc");
        r.ZdPrz = RowInt(rows, "ZdPrz");
        r.Reg = RowInt(rows, "Reg");
        r.Podr = RowInt(rows, "Podr");
        r.Kat = RowInt(rows, "Kat");
        r.GrpCode = RowInt(rows, "GrpCode");
        r.VidOpl = RowInt(rows, "VidOpl");
        r.Bud = RowInt(rows, "Bud");
        if (!FillRowQualifies(r, CurCou()))
            continue;
        // Each code is looked up once, however many rows share it, and a failed lookup is not
        // repeated either.
        if (!checkedCodes.contains(r.NuCode)) {
            checkedCodes.append(r.NuCode);
            TLwQuery query;
            query.SetSql({QStringLiteral("SELECT Prz, ZdFmt FROM ZpNu WHERE Code=") + SqlInt(r.NuCode)});
            if (TryRunQuery(&query, true) && !query.IsEmpty()) {
                // One code with this bit clear is enough to make the calculation required for the
                // whole fill.
                if ((query.FieldByName(QStringLiteral("Prz")).AsInteger() & 64) == 0)
                    needsCalc = true;
                const int format = query.FieldByName(QStringLiteral("ZdFmt")).AsInteger();
                // -1 means no format has been seen yet. Formats 2, 2 and 5 set firstFormat to 2
                // and turn sameFormat off at the 5.
                if (firstFormat < 0)
                    firstFormat = format;
                else if (format != firstFormat)
                    sameFormat = false;
            }
        }
        if (firstCode == 0)
            firstCode = r.NuCode;
        qualified.append(r);
    }
    rows->SetCurrentRow(current);
    // Every exit from here on goes through finish, so the marks are cleared after a cancel or a
    // failure as well as after a fill.
    const auto finish = [&](bool result) {
        view->ClearMarks();
        return result;
    };
    if (qualified.isEmpty()) {
        ShowMessage(QStringLiteral("Нет разрешенных позиций для заполнения"));
        return finish(false);
    }
    // When the caller fixed no code and the formats differ, 0 is passed: no set of parameter
    // titles would suit all rows, so the dialog disables the three parameters. Otherwise the
    // caller's code or that of the first qualifying row supplies the titles.
    TFormFillZdn dialog(caller.NuCode == 0 && !sameFormat ? 0 : firstCode, needsCalc, grid);
    dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(". Отмечено ") + QString::number(marked)
                          + QStringLiteral(" из ") + QString::number(rows->RowCount()) + u'.');
    if (RunModal(dialog) != QDialog::Accepted)
        return finish(false);
    const TFillValues values = dialog.Values();
    // OK without a single tick ends like a cancel.
    if (!values.Any())
        return finish(false);
    QList<int> closed;
    // Employees are gathered, each once, only when the calculation itself is being set; otherwise
    // FillTasksSql receives an empty list.
    if (values.Ticked[FillClcID]) {
        for (const TFillRow& r : qualified)
            if (!closed.contains(r.Emp))
                closed.append(r.Emp);
        KeepClosedCalcEmps(values.ClcID, closed);
    }
    int filled = 0;
    const QStringList sql = FillTasksSql(qualified, values, caller, closed, filled);
    // The count is reported only after the statements have run; a failure returns false without
    // that message.
    if (!RunFillTasks(sql))
        return finish(false);
    ShowMessage(QStringLiteral("Заполнено позиций: ") + QString::number(filled));
    return finish(true);
}
