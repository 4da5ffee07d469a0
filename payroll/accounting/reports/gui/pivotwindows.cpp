/*
 * Holds three pivot reports with their filter dialogs: the journal-order or statement, the chess
 * sheet and the day turnover sheet. In each window AskFilter moves the user's choice into the
 * conditions, BuildReport builds the data and keeps the list of correspondent columns it returns,
 * and GetColumnDefs lays the grid out from that list. The list is valid for the last build only,
 * so each build asks for the columns to be rebuilt. Some choices go on to other reports through
 * the shared report context, while others live in statics for the program run. The day sheet can
 * also print one half of itself and open the postings behind an amount.
 */
#include "payroll/accounting/reports/gui/pivotwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace {

QComboBox* NewTextCombo(const char* name)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // The same limit is applied again by left(8) when the dialogs read the text back.
    combo->lineEdit()->setMaxLength(8);
    return combo;
}

TLwEditCustom* NewListEdit(const char* name, const QString& hint)
{
    auto* edit = new TLwEditCustom;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(255);
    edit->SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
    edit->SetButtonHint(hint);
    return edit;
}

// The place and user lists offer what the postings of the period hold.
void FillPostingCombos(QComboBox* place, QComboBox* user, const TAccReportCond& cond)
{
    // Refilling an editable combo loses the typed text: clear() empties it and the first line
    // added becomes current. The text is therefore saved before and put back after, even when it
    // is not among the new lines.
    const QString placeText = place->currentText();
    const QString userText = user->currentText();
    place->clear();
    place->addItems(PostingPlaces(cond.Plan, cond.DateEnd, cond.DateBeg));
    place->setCurrentText(placeText);
    user->clear();
    user->addItems(PostingUsers(cond.Plan, cond.DateEnd, cond.DateBeg));
    user->setCurrentText(userText);
}

// A value that is no longer in the list falls back to the first line, which in the journal and
// setting lists is the blank one with the code 0.
void SelectData(QComboBox* combo, int value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

// An account chosen from the chart is added to a list unless it is there.
void PickIntoList(TLwEditCustom* edit, int book)
{
    // Nothing changes when the reference does not exist, the lookup is cancelled or the chosen
    // code is blank. With 301 and 302 in the field, choosing 303 gives 301,302,303, while choosing
    // 302 again leaves the same two accounts.
    TCustomRef* ref = RefByNumber(book);
    if (!ref)
        return;
    QVariant code = ref->EmptyCode();
    QString shifr;
    QString name;
    if (!ref->Lookup(false, false, false, true, code, shifr, name) || shifr.trimmed().isEmpty())
        return;
    QStringList items = OrvAccounts(edit->text());
    if (!items.contains(shifr.trimmed()))
        items << shifr.trimmed();
    edit->setText(items.join(u','));
}

void HideBaseAccountRow(TFormFltAcc* dialog)
{
    // The parent widget is hidden, not just the edit, so that the rest of its row goes with it.
    // These reports take their accounts from a list field of their own.
    dialog->EAcc()->parentWidget()->hide();
}

} // namespace

// --- journal-orders and statements ---

// The journals of the current chart, "" (all) first; the data is the id.
QComboBox* NewJournalCombo(const char* name)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    // The blank line carries 0, which the options use for no particular journal; SelectData also
    // falls back to it when a remembered journal is not in this chart.
    combo->addItem(QString(), 0);
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT Id,Shifr,Name FROM BUHZHO WHERE Plan_Id=") + SqlStr(BuhCurrentPlan()),
                   QStringLiteral("ORDER BY Shifr,Id")});
    for (query->First(); !query->Eof(); query->Next())
        combo->addItem(query->Field(1).AsString().trimmed() + QStringLiteral(" - ")
                           + query->Field(2).AsString().trimmed(),
                       query->Field(0).AsInteger());
    query->Close();
    return combo;
}

// One dialog serves both kinds of report. The kind picks the captions, the direction named beside
// the account list and the saved settings on offer, and it is written into the options by
// GetOptions.
TFormFltOrv::TFormFltOrv(TOrvKind kind, QWidget* parent) : TFormFltAcc(false, parent), kind_(kind)
{
    const bool journal = kind == TOrvKind::JournalOrder;
    setObjectName(QStringLiteral("FormFltOrv"));
    const QString caption = journal ? QStringLiteral("Выбор журнала-ордера") : QStringLiteral("Выбор ведомости");
    SetBaseCaption(caption);
    setWindowTitle(caption);
    HideBaseAccountRow(this);
    ePlace_ = NewTextCombo("EPlace");
    AddRow(QStringLiteral("Рабочее место"), ePlace_);
    eUser_ = NewTextCombo("EUser");
    AddRow(QStringLiteral("Пользователь"), eUser_);
    eOrv_ = new QComboBox;
    eOrv_->setObjectName(QStringLiteral("EOrv"));
    eOrv_->addItem(QString(), 0);
    {
        auto query = NewBuhQuery();
        // Saved settings of the current chart only. Type 1 is a journal-order and 0 a statement;
        // COALESCE puts a setting without a type among the statements.
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT code,Shifr,Name FROM buhorved WHERE Plan_Id=") + SqlStr(BuhCurrentPlan())
                           + QStringLiteral(" AND COALESCE(Type,0)=") + SqlInt(journal ? 1 : 0),
                       QStringLiteral("ORDER BY Shifr,code")});
        for (query->First(); !query->Eof(); query->Next())
            eOrv_->addItem(query->Field(1).AsString().trimmed() + QStringLiteral(" - ")
                               + query->Field(2).AsString().trimmed(),
                           query->Field(0).AsInteger());
        query->Close();
    }
    AddRow(journal ? QStringLiteral("Журнал-ордер") : QStringLiteral("Ведомость"), eOrv_);
    // The activated signal comes only from a choice made by the user, so filling the list or
    // setting it from code does not overwrite the other fields.
    connect(eOrv_, &QComboBox::activated, this, [this] { SettingChosen(); });
    eZho_ = NewJournalCombo("EZho");
    AddRow(QStringLiteral("Ж/О"), eZho_);
    eFilter_ = NewListEdit("EFilter", QStringLiteral("Выбрать счет из плана счетов"));
    eFilter_->OnButtonClick = [this](QObject*) { PickIntoList(eFilter_, kPlanRefNumber); };
    AddRow(journal ? QStringLiteral("С кредита сч.") : QStringLiteral("В дебет сч."), eFilter_);
    eDetail_ = new QComboBox;
    eDetail_->setObjectName(QStringLiteral("EDetail"));
    eDetail_->addItems(OrvLevelNames());
    AddRow(QStringLiteral("Детализация"), eDetail_);
    eWithReg_ = new QCheckBox(QStringLiteral("Для RUZ"));
    eWithReg_->setObjectName(QStringLiteral("EWithReg"));
    AddRow(QString(), eWithReg_);
    // Clearing the tick also resets the RUZ to the code 0, so that a RUZ chosen earlier does not
    // stay in the options. Setting the tick chooses nothing by itself; CheckAll then insists on a
    // RUZ.
    connect(eWithReg_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            SelectData(EReg(), 0);
    });
    BtnOk()->setText(GetOkCaption());
}

QString TFormFltOrv::GetOkCaption() const
{
    return QStringLiteral("Выбрать");
}

void TFormFltOrv::SetOptions(const TAccReportCond& cond, const TOrvOptions& options)
{
    // Only a head RUZ user may choose. For another user the tick is set and locked and the RUZ is
    // his own, whatever the options say.
    const bool head = CurCou() == GetHeadCouCode();
    TAccReportCond shown = cond;
    shown.GroupsAvailable = false;
    // Outside the head RUZ the report is always of the user's own RUZ.
    shown.Reg = head ? options.RegCode : CurCou();
    SetCond(shown);
    eWithReg_->setChecked(head ? options.WithReg : true);
    eWithReg_->setEnabled(head);
    if (!head || options.RegCode == 0)
        SelectData(EReg(), shown.Reg);
    // The lists must be filled before the texts are set, because filling puts back the text that
    // stood in the combo before. The period of the passed conditions decides which places and
    // users are offered.
    FillPostingCombos(ePlace_, eUser_, cond);
    ePlace_->setCurrentText(options.Place);
    eUser_->setCurrentText(options.User);
    SelectData(eZho_, options.ZhoCode);
    eFilter_->setText(options.Accounts.join(u','));
    eDetail_->setCurrentIndex(options.Level >= 0 && options.Level <= 8 ? options.Level : 0);
}

void TFormFltOrv::GetOptions(TAccReportCond& cond, TOrvOptions& options) const
{
    GetCond(cond);
    options.Kind = kind_;
    options.Place = ePlace_->currentText().trimmed().left(8);
    options.User = eUser_->currentText().trimmed().left(8);
    options.ZhoCode = eZho_->currentData().toInt();
    options.Accounts = OrvAccounts(eFilter_->text());
    options.Level = eDetail_->currentIndex();
    options.WithReg = eWithReg_->isChecked();
    // The combo may have no current line; that is stored as 0, the same as no RUZ chosen.
    options.RegCode = EReg()->currentIndex() >= 0 ? EReg()->currentData().toInt() : 0;
}

// Copies a saved setting's journal, accounts and detail level into the dialog, where the user can
// still change them. The blank line changes nothing, and neither does a setting that is no longer
// in the table.
void TFormFltOrv::SettingChosen()
{
    const int code = eOrv_->currentData().toInt();
    if (code == 0)
        return;
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT COALESCE(ZhoCode,0),COALESCE(Filter,''),COALESCE(Detail,0) FROM buhorved"
                                  " WHERE code=")
                   + SqlInt(code)});
    if (!query->Eof()) {
        SelectData(eZho_, query->Field(0).AsInteger());
        eFilter_->setText(query->Field(1).AsString().trimmed());
        // The level is used as a line number of the detail list, so a stored value outside 0 to 8
        // is replaced by 0. SetOptions does the same.
        const int level = query->Field(2).AsInteger();
        eDetail_->setCurrentIndex(level >= 0 && level <= 8 ? level : 0);
    }
    query->Close();
}

// The common checks come first, then the two this report adds: at least one account, and a RUZ
// when the tick asks for one. Each failure shows its message and keeps the dialog from being
// accepted.
bool TFormFltOrv::CheckAll()
{
    if (!TFormFltAcc::CheckAll())
        return false;
    if (OrvAccounts(eFilter_->text()).isEmpty()) {
        eFilter_->setFocus();
        ShowMessage(QStringLiteral("Введите счет"));
        return false;
    }
    if (eWithReg_->isChecked() && (EReg()->currentIndex() < 0 || EReg()->currentData().toInt() == 0)) {
        // The RUZ list may be disabled, and a disabled widget cannot take the focus; the message
        // is shown either way.
        if (EReg()->isEnabled())
            EReg()->setFocus();
        ShowMessage(QStringLiteral("Укажите RUZ"));
        return false;
    }
    return true;
}

TgridOrvrep::TgridOrvrep(TOrvKind kind, QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("gridOrvrep"));
    // A new window starts from the last applied choice of its own kind. The kind is then set
    // explicitly, since the dialog and the titles depend on it.
    Options = Remembered(kind);
    Options.Kind = kind;
    Cond.GroupsAvailable = false;
    PrintParms().DrawingType = 2;
}

// Two static sets of options, one for each kind, so that accounts chosen for a statement do not
// turn up in a journal-order. They last until the program ends, and the caller gets a reference to
// write through.
TOrvOptions& TgridOrvrep::Remembered(TOrvKind kind)
{
    static TOrvOptions journal;
    static TOrvOptions statement = [] {
        TOrvOptions options;
        options.Kind = TOrvKind::Statement;
        return options;
    }();
    return kind == TOrvKind::JournalOrder ? journal : statement;
}

QString TgridOrvrep::ReportTitle() const
{
    // The name of the chosen setting replaces the general title. As each dialog opens on the blank
    // setting, applying it again without choosing one brings the general title back.
    if (!settingName_.isEmpty())
        return settingName_ + u' ';
    return Options.Kind == TOrvKind::JournalOrder ? QStringLiteral("Журнал-ордер ") : QStringLiteral("Ведомость ");
}

bool TgridOrvrep::AskFilter()
{
    TFormFltOrv dialog(Options.Kind, this);
    TAccReportContext& context = AccReportContext();
    Cond.DateBeg = context.BegDate;
    Cond.DateEnd = context.EndDate;
    // Place, user and RUZ come from the shared context and override the remembered ones, so both
    // kinds of report follow the latest choice. Journal, accounts and level stay as this window
    // has them. The overrides go into a copy, which leaves Options unchanged if the dialog is
    // cancelled.
    TOrvOptions shown = Options;
    shown.Place = context.Place;
    shown.User = context.User;
    shown.WithReg = context.OrvWithReg;
    shown.RegCode = context.OrvRegCode;
    dialog.SetOptions(Cond, shown);
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetOptions(Cond, Options);
    settingName_.clear();
    // The line reads code, " - ", name. Taking everything from the second part on keeps a name
    // that contains the separator itself: "5 - Касса - филиал" gives "Касса - филиал".
    if (dialog.EOrv()->currentData().toInt() != 0)
        settingName_ = dialog.EOrv()->currentText().section(QStringLiteral(" - "), 1).trimmed();
    context.BegDate = Cond.DateBeg;
    context.EndDate = Cond.DateEnd;
    context.Place = Options.Place;
    context.User = Options.User;
    context.OrvWithReg = Options.WithReg;
    context.OrvRegCode = Options.RegCode;
    Remembered(Options.Kind) = Options;
    return true;
}

void TgridOrvrep::BuildReport(TLwQuery& query)
{
    SetRebuildColumns(true);
    // The returned headings are tied to the data by position: the heading at index i belongs to
    // the field Sum followed by i, counted from 0. GetColumnDefs relies on this.
    columns_ = BuildOrvReport(query, Cond, Options);
    PrintCaption = PrintHeading();
}

QStringList TgridOrvrep::SelectLines() const
{
    return OrvSelect(Options.Level);
}

QString TgridOrvrep::PrintHeading() const
{
    const bool journal = Options.Kind == TOrvKind::JournalOrder;
    return windowTitle() + u'\n' + (journal ? QStringLiteral("С кредита сч. ") : QStringLiteral("В дебет сч. "))
           + Options.Accounts.join(u',')
           + (journal ? QStringLiteral(" в дебет сч.") : QStringLiteral(" с кредита сч."));
}

void TgridOrvrep::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Счет;Acc;12")};
    // The level decides the leading columns, which have to agree with the select OrvSelect makes
    // for the same level. Level 0 shows the account only, 1 and 2 add date, document and
    // description, 3 adds the date alone, and from 4 on a row covers a span with a first and a
    // last date.
    const int level = Options.Level;
    if (level >= 1)
        lines << (level <= 3 ? QStringLiteral("Дата;datereg;10") : QStringLiteral("Нач.дата;datereg;10"));
    if (level >= 4)
        lines << QStringLiteral("Кон.дата;dateend;10");
    if (level == 1 || level == 2)
        lines << QStringLiteral("Документ;numdoc;10") << QStringLiteral("Содержание операции;comm;30");
    for (int i = 0; i < columns_.size(); ++i)
        lines << columns_.at(i) + QStringLiteral(";Sum") + QString::number(i) + QStringLiteral(";12");
    lines << QStringLiteral("Итого;SumAll;14");
}

void TgridOrvrep::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
}

// --- the chess sheet ---

TFormFltSha::TFormFltSha(QWidget* parent) : TFormFltAcc(false, parent)
{
    setObjectName(QStringLiteral("FormFltSha"));
    HideBaseAccountRow(this);
    ePlace_ = NewTextCombo("EPlace");
    AddRow(QStringLiteral("Рабочее место"), ePlace_);
    eUser_ = NewTextCombo("EUser");
    AddRow(QStringLiteral("Пользователь"), eUser_);
    eZho_ = NewJournalCombo("EZho");
    AddRow(QStringLiteral("№ Ж/О"), eZho_);
    // Accounts and account groups are two separate lists, each with a button that opens its own
    // reference book and adds the choice to the list.
    eAccounts_ = NewListEdit("EAccounts", QStringLiteral("Выбрать счет из плана счетов"));
    eAccounts_->OnButtonClick = [this](QObject*) { PickIntoList(eAccounts_, kPlanRefNumber); };
    AddRow(QStringLiteral("Счет"), eAccounts_);
    eGroups_ = NewListEdit("EGroups", QStringLiteral("Выбрать группу счетов"));
    eGroups_->OnButtonClick = [this](QObject*) { PickIntoList(eGroups_, kAccGroupRefNumber); };
    AddRow(QStringLiteral("Группа счетов"), eGroups_);
    eWithSub_ = new QCheckBox(QStringLiteral("С субсчетами"));
    eWithSub_->setObjectName(QStringLiteral("EWithSub"));
    AddRow(QString(), eWithSub_);
}

void TFormFltSha::SetOptions(const TAccReportCond& cond, const TShaOptions& options)
{
    TAccReportCond shown = cond;
    // A RUZ from the last applied options wins over that of the conditions; 0 means there is none
    // to keep.
    shown.Reg = options.RegCode != 0 ? options.RegCode : cond.Reg;
    SetCond(shown);
    FillPostingCombos(ePlace_, eUser_, cond);
    // A user without the right to other places sees his own only.
    ePlace_->setCurrentText(options.Place);
    eUser_->setCurrentText(options.User);
    SelectData(eZho_, options.ZhoCode);
    eAccounts_->setText(options.Accounts.join(u','));
    eGroups_->setText(options.Groups.join(u','));
    // Without account groups the whole row is hidden. GetOptions looks at this visibility, so the
    // two must stay in step.
    eGroups_->parentWidget()->setVisible(cond.GroupsAvailable);
    eWithSub_->setChecked(options.WithSub);
}

void TFormFltSha::GetOptions(TAccReportCond& cond, TShaOptions& options) const
{
    GetCond(cond);
    options.Place = ePlace_->currentText().trimmed().left(8);
    options.User = eUser_->currentText().trimmed().left(8);
    options.ZhoCode = eZho_->currentData().toInt();
    options.Accounts = OrvAccounts(eAccounts_->text());
    // isVisibleTo asks whether the row would show if the dialog were shown. Plain isVisible would
    // be false once the dialog has closed, and the groups would be lost. A row hidden by
    // SetOptions gives an empty list, so old groups do not affect the sheet unseen.
    options.Groups = eGroups_->parentWidget()->isVisibleTo(this) ? OrvAccounts(eGroups_->text()) : QStringList();
    options.WithSub = eWithSub_->isChecked();
    options.RegCode = EReg()->currentIndex() >= 0 ? EReg()->currentData().toInt() : 0;
}

TGridShaRep::TGridShaRep(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridShaRep"));
    // The spread select of a sheet's columns takes the server longer to
    // plan than to run: a sheet refreshed with the same columns runs the
    // plan the session kept.
    qSelect()->KeepPlan = true;
}

QString TGridShaRep::ReportTitle() const
{
    return QStringLiteral("Шахматка ");
}

bool TGridShaRep::AskFilter()
{
    TFormFltSha dialog(this);
    // Must be known before SetOptions, which shows or hides the groups row by it.
    Cond.GroupsAvailable = AccountGroupsAvailable();
    dialog.SetOptions(Cond, Options);
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetOptions(Cond, Options);
    TAccReportContext& context = AccReportContext();
    // Only the period is shared with the other reports; the rest of the sheet's choice stays in
    // Options.
    context.BegDate = Cond.DateBeg;
    context.EndDate = Cond.DateEnd;
    return true;
}

void TGridShaRep::BuildReport(TLwQuery& query)
{
    SetRebuildColumns(true);
    // BuildChessSheet decides the columns, and both the select and the grid are then made from
    // this one list. An account at index 0 is shown as "Кр." plus its number over the field Sum0.
    columns_ = BuildChessSheet(query, Cond, Options);
}

QStringList TGridShaRep::SelectLines() const
{
    return ChessSelect(columns_);
}

void TGridShaRep::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Счет;path;14")};
    for (int i = 0; i < columns_.size(); ++i)
        lines << QStringLiteral("Кр.") + columns_.at(i) + QStringLiteral(";Sum") + QString::number(i)
                     + QStringLiteral(";12");
    lines << QStringLiteral("Итого;SumAll;14");
}

// --- the day turnover sheet ---

TFormFltDayObor::TFormFltDayObor(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltDayObor"));
    AccRequired = true;
    eByCbc_ = new QCheckBox(QStringLiteral("Расшифровывать по КБК"));
    eByCbc_->setObjectName(QStringLiteral("EByCbc"));
    AddToSources(eByCbc_);
}

TGridDayOb::TGridDayOb(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridDayOb"));
    // See TGridShaRep: the spread select, with its opening balance, is
    // planned once for the columns.
    qSelect()->KeepPlan = true;
    QMenu* prints = MenuBar()->findChild<QMenu*>(QStringLiteral("nPrintsMenu"));
    if (prints) {
        // With an empty menu this is null, and the inserts then append at the end. Otherwise the
        // order becomes debit, credit, separator and the former first item.
        QAction* first = prints->actions().value(0);
        auto* debit = new QAction(QStringLiteral("Печать дебета"), prints);
        debit->setObjectName(QStringLiteral("NPrintDeb"));
        auto* credit = new QAction(QStringLiteral("Печать кредита"), prints);
        credit->setObjectName(QStringLiteral("NPrintCre"));
        prints->insertAction(first, debit);
        prints->insertAction(first, credit);
        prints->insertSeparator(first);
        connect(debit, &QAction::triggered, this, [this] { PrintHalf(true); });
        connect(credit, &QAction::triggered, this, [this] { PrintHalf(false); });
    }
}

// One switch for the program run, shared by the windows of this class. The select, the column list
// and the dialog all read it here, and the first two have to agree on whether there is a КБК
// column.
bool& TGridDayOb::ByCbc()
{
    static bool on = false;
    return on;
}

int TGridDayOb::Execute()
{
    Cond.GroupsAvailable = AccountGroupsAvailable();
    return TAccReportWindow::Execute();
}

QString TGridDayOb::Account() const
{
    return Cond.GroupsMode() ? Cond.Group.trimmed() : Cond.BaseAcc.trimmed();
}

QString TGridDayOb::ReportTitle() const
{
    QString title = QStringLiteral("Сальдо-оборотная ведомость ");
    if (!Account().isEmpty())
        title += QStringLiteral("счета ") + Account();
    return title + u'\r';
}

bool TGridDayOb::AskFilter()
{
    TFormFltDayObor dialog(this);
    // The sources are taken from the shared context and return to it with the rest of Cond once
    // the dialog is applied. A cancelled dialog leaves the КБК switch as it was.
    Cond.SrcFin = AccReportContext().SrcFin;
    dialog.SetCond(Cond);
    dialog.EByCbc()->setChecked(ByCbc());
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetCond(Cond);
    ByCbc() = dialog.EByCbc()->isChecked();
    StoreAccReportContext(Cond);
    return true;
}

void TGridDayOb::BuildReport(TLwQuery& query)
{
    SetRebuildColumns(true);
    korrs_ = BuildDayObor(query, Cond);
}

QStringList TGridDayOb::SelectLines() const
{
    return DayOborSelect(Cond, korrs_, ByCbc());
}

void TGridDayOb::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Дата;DateReg;11")};
    if (ByCbc())
        lines << QStringLiteral("КБК;CBC;22");
    // The first column of each half carries the half's heading above the
    // correspondent.
    bool firstDeb = true;
    bool firstCre = true;
    // IsCre tells the side of the correspondent, not of the sheet's account: a correspondent on
    // the credit stands in the debit half. The columns run from these through the debit total to
    // the debit-side correspondents, then the credit total and the balance. A hidden column is
    // skipped before the heading is given out, so the heading goes to the first column that is
    // really shown.
    const auto add = [&](const TDayObKorr& k) {
        if (hidden_.contains(k.Field))
            return;
        QString caption = k.Korr;
        bool& first = k.IsCre ? firstDeb : firstCre;
        if (first)
            caption = (k.IsCre ? QStringLiteral("В Д-т сч.") + Account() + QStringLiteral(" с К-та счетов:")
                               : QStringLiteral("С К-та сч.") + Account() + QStringLiteral(" в Д-т счетов:"))
                      + u'\n' + caption;
        // The heading needs the room of its text.
        lines << caption + u';' + k.Field + (first ? QStringLiteral(";30") : QStringLiteral(";12"));
        first = false;
    };
    for (const TDayObKorr& k : korrs_)
        if (k.IsCre)
            add(k);
    if (!hidden_.contains(QStringLiteral("SumDeb")))
        lines << QStringLiteral("Итого в Д-т;SumDeb;13");
    for (const TDayObKorr& k : korrs_)
        if (!k.IsCre)
            add(k);
    for (const char* field : {"SumCre", "SumRest"})
        if (!hidden_.contains(QString::fromLatin1(field)))
            lines << (QString::fromLatin1(field) == QStringLiteral("SumCre") ? QStringLiteral("Итого с К-та;SumCre;13")
                                                                             : QStringLiteral("Остаток;SumRest;14"));
}

void TGridDayOb::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    // The handlers below read fields of the report's own select, so a data set without DateReg is
    // left alone.
    if (!query || query->FindField(QStringLiteral("DateReg")) < 0)
        return;
    query->SetOnGetText(QStringLiteral("DateReg"), [](const TLwField& f, QString& text, bool) {
        // The field no tells the kind of row: 0 is the opening balance, 2 the total, 3 the closing
        // balance. Those rows show a label in the date column, and the others, the day rows, show
        // their date.
        switch (f.DataSet().FieldByName(QStringLiteral("no")).AsInteger()) {
        case 0:
            text = QStringLiteral("Нач.сальдо");
            break;
        case 2:
            text = QStringLiteral("ИТОГО");
            break;
        case 3:
            text = QStringLiteral("Кон.сальдо");
            break;
        default:
            text = f.IsNull() ? QString() : f.AsDateTime().ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
        }
    });
    query->SetOnGetText(QStringLiteral("CBC"), [](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        // A breakdown row shows its КБК and КОСГУ run together as one code, indented by two
        // spaces; other rows show the field as it is.
        text = data.FieldByName(QStringLiteral("IsCBC")).AsInteger() == 1
                   ? QStringLiteral("  ") + f.AsString().trimmed()
                         + data.FieldByName(QStringLiteral("CosGU")).AsString().trimmed()
                   : f.AsString();
    });
}

// The columns to leave out when one half is printed. For the debit these are the debit-side
// correspondents, the credit total and the balance; for the credit, the credit-side correspondents
// and the debit total. The balance is thus printed with the credit half only.
QStringList TGridDayOb::OtherHalf(bool debit) const
{
    QStringList fields;
    for (const TDayObKorr& k : korrs_)
        if (k.IsCre != debit)
            fields << k.Field;
    if (debit)
        fields << QStringLiteral("SumCre") << QStringLiteral("SumRest");
    else
        fields << QStringLiteral("SumDeb");
    return fields;
}

void TGridDayOb::PrintHalf(bool debit)
{
    if (!IsDataSetActive())
        return;
    const QString saved = PrintCaption;
    PrintCaption =
        QStringLiteral("Сальдо-оборотная ведомость\rпо счету ") + Account() + u' '
        + PeriodToStr(false, Cond.DateBeg, Cond.DateEnd)
        + (Cond.BudCode ? QStringLiteral("\r(") + CurBudName() + QStringLiteral(")\r") : QStringLiteral("\r\r"))
        + (debit ? QStringLiteral("В Д-т сч.") + Account() + QStringLiteral(" с К-та счетов:")
                 : QStringLiteral("С К-та сч.") + Account() + QStringLiteral(" в Д-т счетов:"));
    // hidden_ acts only through GetColumnDefs, so the grid's columns have to be rebuilt after each
    // change of it, before printing and again afterwards.
    hidden_ = OtherHalf(debit);
    SetRebuildColumns(true);
    RebuildColumnsOnce();
    try {
        PrintTable(false);
    } catch (...) {
        // A failed print must not leave the window with half its columns and the print caption, so
        // the full sheet is restored before the error goes on to the caller.
        hidden_.clear();
        PrintCaption = saved;
        SetRebuildColumns(true);
        RebuildColumnsOnce();
        throw;
    }
    hidden_.clear();
    PrintCaption = saved;
    SetRebuildColumns(true);
    RebuildColumnsOnce();
}

void TGridDayOb::DrillDown(const QString& field)
{
    const bool debit = field.startsWith(QStringLiteral("DSUM"), Qt::CaseInsensitive);
    const bool credit = field.startsWith(QStringLiteral("CSUM"), Qt::CaseInsensitive);
    TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    const auto value = [&](const char* name) {
        return data->RowValue(row, data->FieldIndex(QString::fromLatin1(name)));
    };
    // The correspondent is found by the clicked field in the list of the last build. Totals, the
    // balance and the date have no entry there, so korr stays empty and the click is ignored, as
    // it is on rows that are not day rows.
    QString korr;
    for (const TDayObKorr& k : korrs_)
        if (k.Field.compare(field, Qt::CaseInsensitive) == 0)
            korr = k.Korr;
    if ((!debit && !credit) || value("no").toInt() != 1 || korr.isEmpty())
        return;
    const TDateTime day = value("DateReg").value<TDateTime>();
    TGridProvDblClick drill(parentWidget());
    drill.RegDateFrom = day;
    drill.RegDateTo = day;
    drill.CouCode = Cond.Reg;
    // The sheet is built for either an account or a group. Only one of the two is passed on, so a
    // leftover account does not narrow the postings of a group.
    const QString base = Cond.GroupsMode() ? QString() : Cond.BaseAcc;
    const QString group = Cond.GroupsMode() ? Cond.Group : QString();
    const QString side = debit ? QStringLiteral("Prv.Deb") : QStringLiteral("Prv.Cre");
    QString extra = RptBudgetCond(Cond, QStringLiteral("Prv.BudCode")).mid(5);
    // The sheet's account goes to the clicked side and the correspondent to the opposite one. A
    // debit amount of account 201 against 302 lists the day's postings with debit 201 and credit
    // 302.
    if (debit) {
        drill.DebAcc = base;
        drill.DebGrp = group;
        drill.CreAcc = korr;
    } else {
        drill.CreAcc = base;
        drill.CreGrp = group;
        drill.DebAcc = korr;
    }
    // The sources are of the correspondent's side, as the sheet took them.
    if (debit)
        drill.CreSrcFins = Cond.SrcFin;
    else
        drill.DebSrcFins = Cond.SrcFin;
    // On a breakdown row the postings are narrowed to its КБК and КОСГУ, both on the side of the
    // sheet's own account. COALESCE lets the row with an empty КБК find the postings where the
    // field is null.
    if (value("IsCBC").toInt() == 1) {
        AppendAnd(extra, QStringLiteral("COALESCE(") + side + QStringLiteral("CBC,'')=")
                             + SqlStr(value("CBC").toString().trimmed()));
        const QString cosgu = value("CosGU").toString().trimmed();
        if (debit)
            drill.SetDebCosgu(cosgu);
        else
            drill.SetCreCosgu(cosgu);
    }
    // The RUZ too is tested on the side of the sheet's account. The condition is made without a
    // leading word because AppendAnd does the joining.
    AppendAnd(extra, MakeCouWhere(QString(), Cond.Reg, nullptr, side + QStringLiteral("Reg")));
    drill.ExtraWhere = extra;
    drill.List()->IsChild = false;
    drill.Execute();
}

// Ties the menu commands to the windows. Journal-orders and statements share one window class, and
// only the kind passed here tells them apart.
void RegisterPivotReportCommands()
{
    RegisterPayrollCommand(QStringLiteral("nBuhOrvRep"),
                           [](QWidget* main) { OpenAccReport(new TgridOrvrep(TOrvKind::JournalOrder, main)); });
    RegisterPayrollCommand(QStringLiteral("nBuhVedRep"),
                           [](QWidget* main) { OpenAccReport(new TgridOrvrep(TOrvKind::Statement, main)); });
    RegisterPayrollCommand(QStringLiteral("nBuhShaRep"), [](QWidget* main) { OpenAccReport(new TGridShaRep(main)); });
    RegisterPayrollCommand(QStringLiteral("nBuhDayOb"), [](QWidget* main) { OpenAccReport(new TGridDayOb(main)); });
}
