/*
 * Shows the main book as a grid with its filter dialog, a printed form and a drill-down from
 * amounts to postings. Execute presets the КБК breakdown from the sources, AskFilter passes
 * Options and Cond through the dialog, and BuildReport and SelectLines must then work from the
 * same Options. The text of the first column, the printed form and DrillDown reuse those values
 * later, so they have to stay as they were when the rows were built. A static copy carries some of
 * the choices over to the next window.
 */
#include "payroll/accounting/reports/gui/mainbook0511811window.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/db/lwquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/accounting/reports/journalopsform.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

namespace {

QCheckBox* NewMbBox(const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// --- the dialog ---

TFormFltMB0511811::TFormFltMB0511811(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltMB0511811"));
    const QString caption = QStringLiteral("Фильтр \"Главная книга\"");
    SetBaseCaption(caption);
    setWindowTitle(caption);
    // The window switches groups off in Cond, so the row for them would have no effect.
    GroupRow()->hide();
    eYear_ = new TDateEdit;
    eYear_->setObjectName(QStringLiteral("EDateYearMin"));
    eYear_->Required = true;
    AddRow(QStringLiteral("Начало года"), eYear_);
    ePrint_ = new TDateEdit;
    ePrint_->setObjectName(QStringLiteral("EDatePrint"));
    ePrint_->Required = true;
    AddRow(QStringLiteral("На"), ePrint_);
    eSumByAcc_ = NewMbBox("ESumByAcc", QStringLiteral("Сумма по счету"));
    AddRow(QString(), eSumByAcc_);
    eCbc_ = new QLineEdit;
    eCbc_->setObjectName(QStringLiteral("ECBC"));
    eCbc_->setMaxLength(70);
    AddRow(QStringLiteral("КБК"), eCbc_);
    eByCbc_ = NewMbBox("EByCBC", QStringLiteral("Расшифровывать по КБК"));
    AddRow(QString(), eByCbc_);
    eByCosgu_ = NewMbBox("EByCOSGU", QStringLiteral("Расшифровывать по КОСГУ"));
    AddRow(QString(), eByCosgu_);
    // One box serves both schemas: where the schema has КОСГУ it breaks down by journal, otherwise
    // its caption offers КОСГУ. ByZho carries the answer in either case.
    eByZho_ = NewMbBox("EByZho", QStringLiteral("Расшифровывать по ")
                                     + (BuhSchema().HasCosgu ? QStringLiteral("№ Ж/О") : QStringLiteral("КОСГУ")));
    AddRow(QString(), eByZho_);
    // The parent is the row that AddRow made, so hiding it takes the whole row away; this must
    // come after AddRow. SetOptions and GetOptions later test the row's visibility to learn
    // whether the choice exists in this schema.
    eByCosgu_->parentWidget()->setVisible(BuhSchema().HasCbc && BuhSchema().HasCosgu);
    eByZho_->parentWidget()->setVisible(BuhSchema().HasCbc);
    auto* state = new QGroupBox(QStringLiteral("Состояние RUZ"));
    state->setObjectName(QStringLiteral("RGClose"));
    auto* stateLayout = new QHBoxLayout(state);
    auto* group = new QButtonGroup(state);
    // The order of the texts defines RuzState: 0 not closed, 1 closed, 2 all. SetOptions and
    // GetOptions use the position in close_ as the value.
    for (const QString& text : {QStringLiteral("Не закрытые"), QStringLiteral("Закрытые"), QStringLiteral("Все")}) {
        auto* radio = new QRadioButton(text, state);
        stateLayout->addWidget(radio);
        group->addButton(radio);
        close_ << radio;
    }
    AddRow(QString(), state);
    eByBranch_ = NewMbBox("EByBranch", QStringLiteral("Расшифровывать по RUZ"));
    AddRow(QString(), eByBranch_);

    // clicked, unlike toggled, does not fire on setChecked, so filling the dialog from Cond does
    // not overwrite the КБК box; only the user's own clicks do.
    for (int element = 1; element <= 3; ++element)
        connect(SrcFinCheck(element), &QCheckBox::clicked, this, [this] { SourcesClicked(); });
    // Together with the next handler this keeps one rule: a breakdown by КОСГУ requires one by
    // КБК. Clearing КБК clears КОСГУ, and setting КОСГУ sets КБК. The two cannot loop, because
    // setChecked with the present state emits no toggled.
    connect(eByCbc_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && eByCosgu_->isVisibleTo(this))
            eByCosgu_->setChecked(false);
    });
    connect(eByCosgu_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            eByCbc_->setChecked(true);
    });
}

// value() gives a null pointer for an index outside the list, so callers must check the result.
QRadioButton* TFormFltMB0511811::RGClose(int index) const
{
    return close_.value(index);
}

// Replaces the КБК choice with the one that suits the checked sources, even if the user had set it
// by hand. Boxes 1 and 3 give the set {1, 3}. When this clears КБК, the toggled handler clears
// КОСГУ as well.
void TFormFltMB0511811::SourcesClicked()
{
    if (!isVisible())
        return;
    QSet<int> sources;
    for (int element = 1; element <= 3; ++element)
        if (SrcFinCheck(element)->isChecked())
            sources.insert(element);
    eByCbc_->setChecked(CbcBreakdownForSources(sources));
}

// The toggled handlers are already connected while the boxes are filled, so the order counts:
// ByCosgu comes after ByCbc. With ByCbc false and ByCosgu true, setting the second switches the
// first on, and the dialog opens with both checked.
void TFormFltMB0511811::SetOptions(const TMainBook0511811Options& options, TDateTime printDate)
{
    eYear_->SetDate(options.YearStart);
    ePrint_->SetDate(printDate);
    eSumByAcc_->setChecked(options.SumByAcc);
    eCbc_->setText(options.CbcPattern);
    eByCbc_->setChecked(options.ByCbc);
    // isVisibleTo asks whether the row would show once the dialog is open; isVisible would still
    // be false here, before it is shown.
    eByCosgu_->setChecked(options.ByCosgu && eByCosgu_->parentWidget()->isVisibleTo(this));
    eByZho_->setChecked(options.ByZho);
    eByBranch_->setChecked(options.ByBranch);
    // A RuzState outside the list finds no button and checks none; GetOptions then leaves the
    // caller's RuzState unchanged.
    if (QRadioButton* radio = close_.value(options.RuzState))
        radio->setChecked(true);
}

void TFormFltMB0511811::GetOptions(TMainBook0511811Options& options, TDateTime& printDate) const
{
    options.YearStart = eYear_->Date();
    printDate = ePrint_->Date();
    options.SumByAcc = eSumByAcc_->isChecked();
    options.CbcPattern = eCbc_->text().trimmed();
    options.ByCbc = eByCbc_->isChecked();
    // A box in a hidden row counts as off, whatever its check mark. isVisibleTo still answers
    // correctly after the dialog has closed, when isVisible would be false for each row.
    options.ByCosgu = eByCosgu_->isChecked() && eByCosgu_->parentWidget()->isVisibleTo(this);
    options.ByZho = eByZho_->isChecked() && eByZho_->parentWidget()->isVisibleTo(this);
    options.ByBranch = eByBranch_->isChecked();
    for (int i = 0; i < close_.size(); ++i)
        if (close_.at(i)->isChecked())
            options.RuzState = i;
}

// Both dates are tested before the common checks, and the focus goes to the first empty one, so
// the user can type it right after the message.
bool TFormFltMB0511811::CheckAll()
{
    for (TDateEdit* edit : {eYear_, ePrint_})
        if (edit->Date().IsZero()) {
            edit->setFocus();
            ShowMessage(QStringLiteral("Введите дату"));
            return false;
        }
    return TFormFltAcc::CheckAll();
}

// --- the window ---

TGridMB0511811::TGridMB0511811(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridMB0511811"));
    Cond.GroupsAvailable = false;
    // The window works on its own copy, so changes reach the remembered options only through
    // AskFilter. The branch breakdown, the RUZ state and the КБК pattern are not kept between
    // windows and start cleared.
    Options = Remembered();
    Options.ByBranch = false;
    Options.RuzState = 0;
    Options.CbcPattern.clear();
    // The form goes to the top, followed by a separator. For an empty menu value(0) is null, and
    // Qt then appends instead of inserting; if the menu is not found, no item is added.
    if (QMenu* prints = MenuBar()->findChild<QMenu*>(QStringLiteral("nPrintsMenu"))) {
        QAction* first = prints->actions().value(0);
        auto* form = new QAction(QStringLiteral("Печать формы 0504072"), prints);
        form->setObjectName(QStringLiteral("NPrintForm"));
        prints->insertAction(first, form);
        prints->insertSeparator(first);
        connect(form, &QAction::triggered, this, [this] { PrintForm(true); });
    }
}

TMainBook0511811Options& TGridMB0511811::Remembered()
{
    // The lambda runs once, at the first call, so the schema must be known by then. The two
    // breakdowns start as opposites: with КОСГУ in the schema ByCosgu is on, without it ByZho is.
    static TMainBook0511811Options options = [] {
        TMainBook0511811Options o;
        o.ByCosgu = BuhSchema().HasCosgu;
        o.ByZho = !BuhSchema().HasCosgu;
        return o;
    }();
    return options;
}

// ByCbc is derived anew from the current sources each time the window is run, overriding the
// remembered value; it must be set before the base class continues, so that the filter can show
// it.
int TGridMB0511811::Execute()
{
    Options.ByCbc = CbcBreakdownForSources(AccReportContext().SrcFin);
    return TAccReportWindow::Execute();
}

QString TGridMB0511811::ReportTitle() const
{
    return QStringLiteral("Главная книга ");
}

QString TGridMB0511811::CaptionAfterPeriod() const
{
    return Cond.BaseAcc.trimmed().isEmpty() ? QString() : QStringLiteral(" по счету ") + Cond.BaseAcc.trimmed();
}

bool TGridMB0511811::AskFilter()
{
    TFormFltMB0511811 dialog(this);
    // Filled only while empty: a context starting on 01.05.2024 gives 01.01.2024. A date once
    // accepted is kept and offered again.
    if (Options.YearStart.IsZero())
        Options.YearStart = FirstDayOfYear(AccReportContext().BegDate);
    Cond.SrcFin = AccReportContext().SrcFin;
    dialog.SetCond(Cond);
    // The print date offered is today's, not the one chosen before.
    dialog.SetOptions(Options, Today());
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetCond(Cond);
    dialog.GetOptions(Options, PrintDate);
    // Written only after the dialog is accepted, so cancelling leaves the remembered choices
    // alone. The three options that the constructor clears are left out on purpose of that reset.
    TMainBook0511811Options& kept = Remembered();
    kept.YearStart = Options.YearStart;
    kept.SumByAcc = Options.SumByAcc;
    kept.ByCbc = Options.ByCbc;
    kept.ByCosgu = Options.ByCosgu;
    kept.ByZho = Options.ByZho;
    StoreAccReportContext(Cond);
    return true;
}

void TGridMB0511811::BuildReport(TLwQuery& query)
{
    Options.ShowProgress = false;
    BuildMainBook0511811(query, Cond, Options);
}

QStringList TGridMB0511811::SelectLines() const
{
    return MainBook0511811Select(Options);
}

// Each line is caption, field and width. DrillDown recognises the amount columns by these field
// names, so a renamed field must be changed there too, and SetFieldFormats looks for Path.
void TGridMB0511811::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Номер счета;Path;32"),          QStringLiteral("Нач.года Дт;DbBegYear;13"),
                        QStringLiteral("Нач.года Кт;CrBegYear;13"),     QStringLiteral("Нач.периода Дт;DbBegMonth;13"),
                        QStringLiteral("Нач.периода Кт;CrBegMonth;13"), QStringLiteral("Оборот Дт;DebSum;13"),
                        QStringLiteral("Оборот Кт;CreSum;13"),          QStringLiteral("Кон.периода Дт;DbEndMonth;13"),
                        QStringLiteral("Кон.периода Кт;CrEndMonth;13"), QStringLiteral("№ Ж/О;ZhoShifr;8")};
}

void TGridMB0511811::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query || query->FindField(QStringLiteral("Path")) < 0)
        return;
    // Copied by value because the lambda outlives this call and should not depend on the window.
    const bool byBranch = Options.ByBranch;
    query->SetOnGetText(QStringLiteral("Path"), [byBranch](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        const auto flag = [&](const char* name) {
            return data.FieldByName(QString::fromLatin1(name)).AsInteger() != 0;
        };
        const auto value = [&](const char* name) {
            return data.FieldByName(QString::fromLatin1(name)).AsString().trimmed();
        };
        text = f.AsString().trimmed();
        // Only rows with NN 0 are detail rows; the others keep the trimmed Path as their text.
        if (data.FieldByName(QStringLiteral("NN")).AsInteger() != 0)
            return;
        if (flag("IsCBC")) {
            QString cbc = value("CBC");
            if (!value("COSGU").isEmpty())
                cbc += u'-' + value("COSGU");
            // The indent grows with each breakdown in use. КБК "0702", КОСГУ "211" and journal
            // "4", with IsCOSGU and ByZho set, give six spaces and "0702-211 № Ж/О 4"; a breakdown
            // by RUZ adds four more.
            QString indent = QStringLiteral("  ");
            if (flag("IsCOSGU"))
                indent += QStringLiteral("  ");
            if (flag("ByZho")) {
                indent += QStringLiteral("  ");
                cbc += QStringLiteral(" № Ж/О ") + value("ZhoShifr");
            }
            if (byBranch)
                indent += QStringLiteral("    ");
            text = indent + cbc;
        } else if (flag("IsReg")) {
            const int reg = data.FieldByName(QStringLiteral("Reg")).AsInteger();
            // Reg 0 stands for postings without a RUZ and has no name to look up, so it gets a
            // fixed text.
            text = reg == 0 ? QStringLiteral("  0 - RUZ не определен") : QStringLiteral("  ") + FormatCouName(reg);
        }
    });
}

bool TGridMB0511811::PrintForm(bool preview)
{
    if (!HasRows())
        return false;
    TMainBook0511811Form form;
    form.Rows = GetDataSet();
    form.BaseAcc = Cond.BaseAcc.trimmed();
    form.PeriodText = PeriodToStr(false, Cond.DateBeg, Cond.DateEnd);
    form.PrintDate = PrintDate;
    // The form reads the grid's own data set, which moves its current row; the bookmark puts the
    // user back where they were.
    const TBookmark mark = GetDataSet()->GetBookmark();
    const bool printed = RunFormReport(form, preview);
    GetDataSet()->GotoBookmark(mark);
    return printed;
}

// Lists the postings behind an amount: the column gives the side and the dates, the row gives the
// account and the breakdowns. Field names are compared in lower case, so their spelling in the
// column definitions may vary in case. Rows with NN other than 0 open nothing.
void TGridMB0511811::DrillDown(const QString& field)
{
    // Each column's own dates: a balance is made of the postings before its
    // day, a turnover of those of the period.
    const QString f = field.toLower();
    const bool debit = f == u"dbbegyear" || f == u"dbbegmonth" || f == u"debsum" || f == u"dbendmonth";
    const bool credit = f == u"crbegyear" || f == u"crbegmonth" || f == u"cresum" || f == u"crendmonth";
    TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    const auto value = [&](const char* name) {
        return data->RowValue(row, data->FieldIndex(QString::fromLatin1(name)));
    };
    if ((!debit && !credit) || value("NN").toInt() != 0)
        return;
    TGridProvDblClick drill(parentWidget());
    // Balances set no lower date. With YearStart 01.01.2024 the opening balance takes postings up
    // to 31.12.2023, and the closing balance includes DateEnd itself. Only the turnover columns,
    // left to the last branch, get both ends.
    if (f.contains(u"begyear")) {
        drill.RegDateTo = Options.YearStart.DatePart() - 1;
    } else if (f.contains(u"begmonth")) {
        drill.RegDateTo = Cond.DateBeg.DatePart() - 1;
    } else if (f.contains(u"endmonth")) {
        drill.RegDateTo = Cond.DateEnd;
    } else {
        drill.RegDateFrom = Cond.DateBeg;
        drill.RegDateTo = Cond.DateEnd;
    }
    const int reg = value("Reg").toInt();
    // A RUZ chosen in the filter wins over the row's; when both are 0, the code passed on is 0.
    drill.CouCode = Cond.Reg != 0 ? Cond.Reg : reg;
    drill.JournalShifr = value("ZhoShifr").toString().trimmed();
    const QString path = value("Path").toString().trimmed();
    const QString side = debit ? QStringLiteral("Prv.Deb") : QStringLiteral("Prv.Cre");
    QString extra = RptBudgetCond(Cond, QStringLiteral("Prv.BudCode")).mid(5);
    // The amount counts the side's RUZ: the list too.
    extra += MakeCouWhere(QStringLiteral(" AND"), drill.CouCode, nullptr, side + QStringLiteral("Reg"));
    // The КБК is compared whole here, not by its beginning. COALESCE lets a row with an empty КБК
    // find postings where it is null.
    if (value("IsCBC").toInt() != 0)
        extra += QStringLiteral(" AND COALESCE(") + side + QStringLiteral("CBC,'')=") + SqlStr(value("CBC").toString());
    // Account, sources and КОСГУ all go to the side whose amount was clicked. КОСГУ is set only on
    // rows broken down by it; on coarser rows it would narrow the list below the amount shown.
    if (debit) {
        drill.DebAcc = path;
        drill.DebSrcFins = Cond.SrcFin;
        if (value("IsCOSGU").toInt() != 0)
            drill.SetDebCosgu(value("COSGU").toString().trimmed());
    } else {
        drill.CreAcc = path;
        drill.CreSrcFins = Cond.SrcFin;
        if (value("IsCOSGU").toInt() != 0)
            drill.SetCreCosgu(value("COSGU").toString().trimmed());
    }
    drill.ExtraWhere = extra;
    drill.List()->IsChild = false;
    drill.Execute();
}

void RegisterMainBook0511811Commands()
{
    RegisterPayrollCommand(QStringLiteral("nBuhMb0511811"),
                           [](QWidget* main) { OpenAccReport(new TGridMB0511811(main)); });
}
