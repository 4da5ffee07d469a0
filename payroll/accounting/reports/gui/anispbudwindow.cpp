/*
 * Shows the analysis of budget use as a coloured list, stores its rows under a department and
 * quarter, and prints them as a workbook. The filter fills Cond and Options, from which the
 * dataset is built; marks, cell texts, drill-down and stored rows are read from that dataset,
 * where NN tells detail rows (1) from totals (2). The workbook is made from the stored rows and
 * not from the grid, so saving has to come before printing. The dialog, the saving and the
 * workbook share the settings in BuhValues.
 */
#include "payroll/accounting/reports/gui/anispbudwindow.h"

#include "libmain/comp/lwcolor.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/formlegend.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/util/periods.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/menubuh.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/accounting/gui/postingsview.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// One text is the window's title, the menu item's report name and the name the template is stored
// under, so changing it also changes which template is looked up.
const QString kAnIspBudReportName = QStringLiteral("Анализ использования бюджета");

QColor AnIspColor(TAnIspBudLegendColor color)
{
    switch (color) {
    case TAnIspBudLegendColor::Red:
        return QColor(0xFF, 0x00, 0x00);
    case TAnIspBudLegendColor::Magenta:
        return QColor(0xFF, 0x00, 0xFF);
    case TAnIspBudLegendColor::SkyBlue:
        return QColor(0xA6, 0xCA, 0xF0);
    case TAnIspBudLegendColor::Lime:
        return QColor(0x00, 0xFF, 0x00);
    default:
        return QColor();
    }
}

// The legend's colours as the list's legend takes them (0x00BBGGRR).
TColor AnIspLegendColor(TAnIspBudLegendColor color)
{
    // Red goes into the lowest byte: the sky blue A6 CA F0 becomes 0xF0CAA6. Plain has no valid
    // colour and gives white.
    const QColor c = AnIspColor(color);
    if (!c.isValid())
        return 0xFFFFFF;
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// An amount of a row as the dataset holds it (an exact amount, or a number).
Currency AnIspAmount(const QVariant& value)
{
    // The exact type is tried first so that such an amount does not pass through a double. A null
    // counts as zero.
    if (value.userType() == qMetaTypeId<Currency>())
        return value.value<Currency>();
    if (value.isNull())
        return Currency();
    if (value.userType() == QMetaType::QString)
        return Currency::Parse(value.toString());
    return Currency::FromDoubleRounded(value.toDouble());
}

} // namespace

// --- the filter ---

TFormFltAnIspBud::TFormFltAnIspBud(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltAnIspBud"));
    SetBaseCaption(QStringLiteral("Фильтр \"Анализ использования бюджета\""));
    setWindowTitle(QStringLiteral("Фильтр \"Анализ использования бюджета\""));
    // The analysis is of all accounts the settings name: no base account.
    EAcc()->parentWidget()->setVisible(false);
    GroupRow()->setVisible(false);
    eByBranch_ = new QCheckBox(QStringLiteral("Расшифровывать по RUZ"));
    eByBranch_->setObjectName(QStringLiteral("EByBranch"));
    AddRow(QString(), eByBranch_);
    auto* box = new QGroupBox(QStringLiteral("Состояние RUZ"));
    box->setObjectName(QStringLiteral("RGClose"));
    auto* layout = new QHBoxLayout(box);
    rgClose_ = new QButtonGroup(box);
    const QString captions[] = {QStringLiteral("Не закрытые"), QStringLiteral("Закрытые"), QStringLiteral("Все")};
    for (int i = 0; i < 3; ++i) {
        // The button's id is the IsClose value itself: 0 not closed, 1 closed, 2 all. The order of
        // the captions must keep to this.
        auto* button = new QRadioButton(captions[i], box);
        button->setObjectName(QStringLiteral("RGClose%1").arg(i));
        rgClose_->addButton(button, i);
        layout->addWidget(button);
    }
    AddRow(QString(), box);
}

QRadioButton* TFormFltAnIspBud::RGClose(int index) const
{
    return qobject_cast<QRadioButton*>(rgClose_->button(index));
}

void TFormFltAnIspBud::SetOptions(const TAnIspBudOptions& options)
{
    eByBranch_->setChecked(options.ByBranch);
    // A value out of range still checks a button: -1 becomes 0 and 5 becomes 2.
    if (QAbstractButton* b = rgClose_->button(qBound(0, options.IsClose, 2)))
        b->setChecked(true);
}

void TFormFltAnIspBud::GetOptions(TAnIspBudOptions& options) const
{
    options.ByBranch = eByBranch_->isChecked();
    // checkedId() is -1 when no button is checked; that is read as 0, not closed.
    options.IsClose = qMax(0, rgClose_->checkedId());
}

// --- the save settings ---

TFormPathCbcSet::TFormPathCbcSet(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormPathCbcSet"));
    DbBound = false;
    FixedCaptions = true;
    SetBaseCaption(QStringLiteral("Настройка для сохранения отчета"));
    setWindowTitle(QStringLiteral("Настройка для сохранения отчета"));
    auto* body = new QVBoxLayout(Body());
    // Lays out one line of the form. The label's minimum width makes the fields start at the same
    // place, also under an empty caption, and the control takes the rest of the width.
    const auto row = [&](const QString& caption, QWidget* control, QWidget* extra = nullptr) {
        auto* line = new QWidget(Body());
        auto* l = new QHBoxLayout(line);
        l->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(caption, line);
        label->setMinimumWidth(160);
        l->addWidget(label);
        control->setParent(line);
        l->addWidget(control, 1);
        if (extra) {
            extra->setParent(line);
            l->addWidget(extra);
        }
        body->addWidget(line);
    };
    ePath_ = new QLineEdit;
    ePath_->setObjectName(QStringLiteral("ECurPathCbc"));
    folder_ = new QPushButton(QStringLiteral("..."));
    folder_->setObjectName(QStringLiteral("BtnFolder"));
    row(QStringLiteral("Папка сохранения отчета"), ePath_, folder_);
    eReg_ = new QLineEdit;
    eReg_->setObjectName(QStringLiteral("ECurReg"));
    row(QStringLiteral("Отдел"), eReg_);
    eRegName_ = new QLineEdit;
    eRegName_->setObjectName(QStringLiteral("ECurRegName"));
    eRegName_->setMaxLength(100);
    row(QString(), eRegName_);
    connect(folder_, &QPushButton::clicked, this, [this] {
        const QString chosen = Dialogs().ChooseFolder(QStringLiteral("Папка для сохранения отчета."), ePath_->text());
        if (!chosen.isEmpty())
            ePath_->setText(QDir::toNativeSeparators(chosen));
    });
    const TBuhValues& v = BuhValues();
    ePath_->setText(v.BuhCurPathCbc);
    eReg_->setText(QString::number(v.BuhCurReg));
    eRegName_->setText(v.BuhCurRegName);
    SetMode(kOpChange);
}

// Tests the department's code before the common checks: an empty field or "12a" is refused and
// gets the focus, while "0" passes here and stops the report later, in ReportClicked.
bool TFormPathCbcSet::CheckAll()
{
    bool ok = false;
    eReg_->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("'") + eReg_->text() + QStringLiteral("' - неверное целое число (Отдел)"));
        eReg_->setFocus();
        return false;
    }
    return TChildFormAvto::CheckAll();
}

// Stores the three values only when the dialog was accepted. The code is converted without a test
// of its own, because CheckAll refuses text that is not a whole number.
bool ShowPathCbcSet(QWidget* parent)
{
    TFormPathCbcSet dialog(parent);
    dialog.OpenWith(kOpChange, nullptr);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    SaveAnIspBudSettings(dialog.ECurPathCbc()->text().trimmed(), dialog.ECurReg()->text().trimmed().toInt(),
                         dialog.ECurRegName()->text().trimmed());
    return true;
}

// --- the workbook ---

TRepprAnIspBud::TRepprAnIspBud()
{
    Arm = QStringLiteral("Wgbk");
    SetReportName(kAnIspBudReportName);
    Comm = kAnIspBudReportName;
}

// Builds the workbook from the rows stored for Department, Year and Quarter, so the caller sets
// these and the dates, and saves the rows, beforehand. With no stored rows it returns false before
// a folder is made or WrittenPath changes.
bool TRepprAnIspBud::Print(bool toPrinter, bool showDialog)
{
    Engine.Clear();
    QString folder = BuhValues().BuhCurPathCbc.trimmed();
    // Without a folder of its own the workbook goes to the user's documents:
    // the program's folder is not the user's to write into.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString hdrPath = AnIspBudHdrPath(folder, Department, Year, Quarter);
    // The folder part, with its closing slash, goes back into the shared values, where the
    // settings dialog finds it next time: "D:/rep/a" gives "D:/rep/". This happens even if there
    // turn out to be no rows.
    BuhValues().BuhCurPathCbc = hdrPath.left(hdrPath.lastIndexOf(u'/') + 1);
    const QList<QVariantList> rows = ReadAnIspBudRows(Department, Year, Quarter);
    if (rows.isEmpty()) {
        ShowMessage(QStringLiteral("Нет данных"));
        return false;
    }
    const QString regName = BuhValues().BuhCurRegName;
    // Names and values are matched by position, so a new header field needs the same place in both
    // lists. They go out twice, as parameters and as the single row of the Hdr range.
    const QStringList hdrFields{QStringLiteral("HdrPath"), QStringLiteral("CYear"),   QStringLiteral("CMonth"),
                                QStringLiteral("CPeriod"), QStringLiteral("BegDate"), QStringLiteral("EndDate"),
                                QStringLiteral("Reg"),     QStringLiteral("RegName")};
    const QVariantList hdr{hdrPath,
                           Year,
                           Quarter,
                           AnIspBudPeriodName(Quarter),
                           DateBeg.ToQDate().toString(QStringLiteral("dd/MM/yyyy")),
                           DateEnd.ToQDate().toString(QStringLiteral("dd/MM/yyyy")),
                           Department,
                           regName};
    for (int i = 0; i < hdrFields.size(); ++i)
        Engine.AddParam(hdrFields[i], hdr[i]);
    Engine.AddRows(QStringLiteral("All"), QStringLiteral("All_range"), {QStringLiteral("Reg")}, {{Department}});
    Engine.AddRows(QStringLiteral("Hdr"), QStringLiteral("Hdr_range"), hdrFields, {hdr});
    Engine.AddRows(QStringLiteral("Lst"), QStringLiteral("Lst_range"), AnIspBudSheetFields(), rows);
    QDir().mkpath(QFileInfo(hdrPath).absolutePath());
    WrittenPath = hdrPath + QStringLiteral(".xlsx");
    return PrintEx(!toPrinter, WrittenPath, toPrinter, showDialog);
}

// --- the window ---

TGridAnIspBud::TGridAnIspBud(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridAnIspBud"));
    // The period starts as the year to date: a context from 1 April to 30 June gives 1 January to
    // 30 June. Base account and group are emptied because this report's filter hides them.
    Cond.DateBeg = TDateTime::FromDate(AccReportContext().BegDate.ToQDate().year(), 1, 1);
    Cond.DateEnd = AccReportContext().EndDate;
    Cond.SrcFin = {1};
    Cond.BaseAcc.clear();
    Cond.Group.clear();
    for (const TAnIspBudLegendItem& item : AnIspBudLegend()) {
        const bool plain = item.Color == TAnIspBudLegendColor::Plain;
        Legend << TLegendRecord{item.Text, AnIspLegendColor(item.Color), plain ? clWindowText : TColor(0xFFFFFF), 0};
    }
    // What is current keeps the grid's own highlight, and a plain row leaves the background as it
    // was given. RowMark reads the dataset, so both handlers test HasRows() first.
    Grid()->OnCellBackground = [this](int row, int, bool current, QColor& background) {
        if (current || !HasRows())
            return;
        const QColor c = AnIspColor(RowMark(row).Background);
        if (c.isValid())
            background = c;
    };
    Grid()->OnCellStyle = [this](int row, int, bool current, bool, QFont& font, QColor& textColor) {
        if (!HasRows())
            return;
        const TAnIspBudMark mark = RowMark(row);
        // The strike-out is set before the test for the current cell, so that it shows there too;
        // just the text colour is left to the highlight.
        font.setStrikeOut(mark.Struck);
        if (current)
            return;
        if (mark.Background != TAnIspBudLegendColor::Plain)
            textColor = Qt::white;
        else if (mark.RedFont)
            textColor = Qt::red;
    };
    if (HasXLReportTables()) {
        reportItem_ = RepCfgList().AddReportMenuItem(
            this, kAnIspBudReportName, [this](TRepMenuItem& item) { ReportClicked(item.Kind); }, {1, 2, 6, 7});
        reportItem_->setObjectName(QStringLiteral("prAnIspBud"));
        reportItem_->setToolTip(QStringLiteral("Печать \"Анализ использования бюджета\""));
        QList<QAction*> bar = ButtonBar()->actions();
        const qsizetype filter = bar.indexOf(FindActionByOperation(kOpFilter));
        // The item goes right after the filter button. If that button is absent or last in the
        // bar, the place is nullptr and Qt appends the item.
        ButtonBar()->insertAction(filter >= 0 ? bar.value(filter + 1) : nullptr, reportItem_);
        ShowReportItem();
    }
    resize(1100, 560);
}

QString TGridAnIspBud::ReportTitle() const
{
    return kAnIspBudReportName;
}

// The line break parts the title from the period in the printed heading. The RUZ is named only
// when one is chosen.
void TGridAnIspBud::UpdateCaption()
{
    QString caption =
        kAnIspBudReportName + QStringLiteral(" \rза период ") + PeriodToStr(false, Cond.DateBeg, Cond.DateEnd);
    if (Cond.Reg > 0)
        caption += QStringLiteral("  RUZ ") + FormatCouName(Cond.Reg);
    setWindowTitle(caption);
}

// The workbook is offered for exactly the source set {1} and no RUZ; {1, 2} already hides the
// item. Call it again whenever Cond changes.
void TGridAnIspBud::ShowReportItem()
{
    if (reportItem_)
        reportItem_->setVisible(Cond.SrcFin == QSet<int>{1} && Cond.Reg == 0);
}

// Cond and Options are overwritten only on applying, so after a cancel they still describe the
// rows on show.
bool TGridAnIspBud::AskFilter()
{
    TFormFltAnIspBud dialog(this);
    dialog.SetCond(Cond);
    dialog.SetOptions(Options);
    const bool applied = RunFilterDialog(dialog);
    if (applied) {
        dialog.GetCond(Cond);
        dialog.GetOptions(Options);
    }
    ShowReportItem();
    return applied;
}

void TGridAnIspBud::BuildReport(TLwQuery& query)
{
    BuildAnIspBud(query, Cond, Options);
}

QStringList TGridAnIspBud::SelectLines() const
{
    return AnIspBudSelect();
}

void TGridAnIspBud::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    for (const TAnIspBudColumn& c : AnIspBudColumns())
        lines << c.Caption + u';' + c.Field + u';' + QString::number(c.Width);
}

void TGridAnIspBud::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    // The pieces follow one another without a gap through 20 characters of CBC, 3 + 4 + 10 + 3:
    // 00107020000000000244 shows as 001, 0702, 0000000000 and 244. A shorter code gives shorter or
    // empty pieces.
    const struct {
        const char* field;
        int from;
        int length;
    } parts[] = {{"PPP", 0, 3}, {"FKR", 3, 4}, {"KCSR", 7, 10}, {"KVR", 17, 3}};
    for (const auto& p : parts) {
        // The handler takes copies of the numbers, because it is called after this loop has ended.
        const int from = p.from;
        const int length = p.length;
        query->SetOnGetText(QString::fromLatin1(p.field), [from, length](const TLwField& f, QString& text, bool) {
            text = f.DataSet().FieldByName(QStringLiteral("CBC")).AsString().mid(from, length);
        });
    }
    // A total shows a word in place of its code; the field's value is unchanged, so other methods
    // test NN and not this text.
    query->SetOnGetText(QStringLiteral("COSGU"), [](const TLwField& f, QString& text, bool) {
        text = f.DataSet().FieldByName(QStringLiteral("NN")).AsInteger() == 2 ? QStringLiteral("Всего") : f.AsString();
    });
}

// Works out a row's marks from four of its fields. The dataset is not tested for null, so callers
// make sure of HasRows() first.
TAnIspBudMark TGridAnIspBud::RowMark(int row) const
{
    const TLwDataSet* data = GetDataSet();
    const auto value = [&](const char* name) {
        return data->RowValue(row, data->FieldIndex(QString::fromLatin1(name)));
    };
    return AnIspBudRowMark(value("CGS").toString(), AnIspAmount(value("Chk")).ToDouble(), value("NotIt").toInt(),
                           value("CbcOld").toInt());
}

// Turns the shown rows into records for storing. Totals are left out, since they would stand
// beside the very amounts they sum. With VPer30406 of 100 and VPer304062 of 30 the record's VPer
// is 70.
QList<TAnIspBudSaveRow> TGridAnIspBud::SaveRows() const
{
    QList<TAnIspBudSaveRow> rows;
    const TLwDataSet* data = GetDataSet();
    if (!data || !HasRows())
        return rows;
    for (int r = 0; r < data->RowCount(); ++r) {
        const auto value = [&](const char* name) {
            return data->RowValue(r, data->FieldIndex(QString::fromLatin1(name)));
        };
        const auto money = [&](const char* name) { return AnIspAmount(value(name)); };
        if (value("NN").toInt() == 2)
            continue;
        TAnIspBudSaveRow row;
        row.Cbc = value("CBC").toString().trimmed();
        row.Cosgu = value("COSGU").toString().trimmed();
        row.Acc = value("Acc").toString().trimmed();
        row.DT = money("DT");
        row.KT = money("KT");
        row.DTend = money("DTEnd");
        row.KTend = money("KTEnd");
        row.Kt304 = money("Kt304");
        row.S401 = money("S401");
        row.Otklon = money("Otklon");
        row.Izvesh = money("Izvesh");
        // One movements column: the net movement as the control sum counts it.
        row.VPer = money("VPer30406") - money("VPer304062");
        row.DT210KT304 = money("DT210KT304");
        row.Chk = money("Chk");
        rows << row;
    }
    return rows;
}

// Kinds 6 and 7 concern the settings and the template and need no rows. Kinds 1 and 2 pass a chain
// of tests before the workbook is built: rows, template, department, period and a successful save.
void TGridAnIspBud::ReportClicked(int kind)
{
    TRepprAnIspBud report;
    if (kind == 6) {
        report.FindReport();
        report.EditPrintSettings();
        return;
    }
    if (kind == 7) {
        report.Execute(report.FindReport() ? 2 : 1);
        return;
    }
    if (!HasRows())
        return;
    // The template is looked for before anything is asked or stored, so a missing one leaves the
    // stored data untouched.
    if (!report.FindReport()) {
        ShowMessage(QStringLiteral("Нет шаблона"));
        return;
    }
    ShowPathCbcSet(this);
    const TBuhValues& v = BuhValues();
    if (v.BuhCurReg == 0)
        return;
    // The rows are of the analysis's own period: that is the quarter they
    // are stored under.
    const TAnIspBudPeriod period = CheckAnIspBudPeriod(Cond.DateBeg, Cond.DateEnd);
    if (!period.Ok) {
        ShowMessage(period.Message);
        return;
    }
    bool saved = false;
    TLwApplication::RunCommand(
        [&] { saved = SaveAnIspBud(SaveRows(), v.BuhCurReg, v.BuhCurRegName, period.Quarter, period.Year); });
    if (!saved)
        return;
    // Department, year and quarter must be those the rows were just stored under, because Print
    // reads the rows back by them.
    report.DateBeg = Cond.DateBeg;
    report.DateEnd = Cond.DateEnd;
    report.Year = period.Year;
    report.Quarter = period.Quarter;
    report.Department = v.BuhCurReg;
    TLwApplication::RunCommand([&] { report.Print(kind == 1, false); });
}

// Opens the postings behind an amount of the current row. Rows with NN other than 1, such as
// totals, are passed over in silence; a column that cannot be opened gets a message.
void TGridAnIspBud::DrillDown(const QString& field)
{
    const TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    const auto value = [&](const char* name) {
        return data->RowValue(row, data->FieldIndex(QString::fromLatin1(name)));
    };
    if (value("NN").toInt() != 1)
        return;
    const TAnIspBudDrill d = AnIspBudDrillFor(field);
    if (d.Title.isEmpty()) {
        ShowMessage(QStringLiteral("Нельзя развернуть"));
        return;
    }
    const QString cbc = value("CBC").toString().trimmed();
    const QString cosgu = value("COSGU").toString().trimmed();
    // The RUZ of either side open (or closed), a posting without RUZ counting
    // as open, as the amounts were summed.
    QString closed;
    // With 2 (all) the text stays empty and is skipped when the conditions are gathered. For 0 or
    // 1 the OR admits a posting if either its debit or its credit RUZ has the wanted state.
    if (Options.IsClose == 0 || Options.IsClose == 1)
        closed = QStringLiteral("((")
                 + NullFlagCond(Options.IsClose,
                                QStringLiteral("(SELECT Reg.IsClose FROM LwReg Reg WHERE Reg.Id=Prv.DebReg)"))
                 + QStringLiteral(") OR (")
                 + NullFlagCond(Options.IsClose,
                                QStringLiteral("(SELECT Reg.IsClose FROM LwReg Reg WHERE Reg.Id=Prv.CreReg)"))
                 + QStringLiteral("))");
    // Fills one list from its side of the drill. The sources limit the debit side in the upper
    // list and the credit side in the lower.
    const auto prepare = [&](TGridProvDblClick& drill, const TAnIspBudDrillSide& side, bool upper) {
        drill.RegDateFrom = Cond.DateBeg;
        drill.RegDateTo = Cond.DateEnd;
        drill.CouCode = Cond.Reg;
        drill.DebAcc = side.DebAcc;
        drill.CreAcc = side.CreAcc;
        (upper ? drill.DebSrcFins : drill.CreSrcFins) = Cond.SrcFin;
        QStringList conds;
        for (const QString& c : {closed, side.Extra})
            if (!c.isEmpty())
                conds << c;
        // A side with nothing behind it must give an empty list: 0=1 replaces the conditions
        // gathered so far, and no posting can match.
        if (side.Empty())
            conds = QStringList{QStringLiteral("0=1")};
        // mid(5) cuts off five characters, the length of " AND ", since the join puts its own
        // between the conditions.
        conds << RptBudgetCond(Cond, QStringLiteral("Prv.BudCode")).mid(5);
        // КБК and КОСГУ of the list's side, or of the credit side where the
        // amount was taken there.
        const bool credit = !upper || side.OnCredit;
        const QString prefix = credit ? QStringLiteral("Prv.Cre") : QStringLiteral("Prv.Deb");
        // COALESCE lets a posting without a code compare as an empty text. An empty КБК adds no
        // condition, while КОСГУ is handed over below even when empty.
        if (!cbc.isEmpty())
            conds << QStringLiteral("COALESCE(") + prefix + QStringLiteral("CBC,'')=") + SqlStr(cbc);
        if (credit)
            drill.SetCreCosgu(cosgu);
        else
            drill.SetDebCosgu(cosgu);
        drill.ExtraWhere = conds.join(QStringLiteral(" AND "));
        drill.List()->IsChild = false;
    };
    // Both lists are locals, so the view has to be finished with them before this method returns.
    TGridProvDblClick upper(parentWidget());
    TGridProvDblClick lower(parentWidget());
    prepare(upper, d.Upper, true);
    prepare(lower, d.Lower, false);
    ShowPostingsView(&upper, d.Title + QStringLiteral(": Дебет ") + d.Upper.Caption, &lower,
                     QStringLiteral("Кредит ") + d.Lower.Caption, this);
}

// The hook copies the base account from the settings into the reports' context; assigning it
// replaces a handler set earlier. The command makes a new window for each call and leaves its
// lifetime to OpenAccReport.
void RegisterAnIspBudCommands()
{
    BuhIniAppliedHook() = [] { AccReportContext().BaseAcc = BuhValues().BuhBaseAcc; };
    RegisterPayrollCommand(QStringLiteral("nBuhAnIspBud"),
                           [](QWidget* main) { OpenAccReport(new TGridAnIspBud(main)); });
}
