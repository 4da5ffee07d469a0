/*
 * Fills a year table of one employee's days and a month view of the same year, and opens the task
 * list behind an unworked day. BindControls picks the employee's calendar and calls Rebuild, which
 * reads moves and tasks into days_, lays them out in year_ and has Paint colour the table. The
 * month view keeps a reference to the year page and takes its grid, day lookup and calendar from
 * there, so the page must outlive it. Double clicks in both tables end in OpenDayTasks, which acts
 * on unworked days only.
 */
#include "payroll/work/gui/formcalendzdn.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/clndrdays.h"
#include "payroll/calc/codesets.h"
#include "payroll/calc/unworkdays.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpclndr.h"
#include "payroll/work/gui/gridzdn.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList kMonths{QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                          QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                          QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                          QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
const QStringList kWeekDays{QStringLiteral("Понедельник"), QStringLiteral("Вторник"), QStringLiteral("Среда"),
                            QStringLiteral("Четверг"),     QStringLiteral("Пятница"), QStringLiteral("Суббота"),
                            QStringLiteral("Воскресенье")};

// Item data kept beside the text: the cell's state in both tables, and the kind of unworked day in
// the month view only. Numbering starts at Qt::UserRole to stay clear of Qt's own roles.
constexpr int kStateRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// A missing record or field reads as 0, which callers take as "none": key 0 empties the page and
// calendar 0 leaves it without a calendar.
int IntOf(TTableRec* rec, const char* name)
{
    TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// A missing record, a missing field and a null value all give the same default date, so an open
// end of employment needs no separate check by the caller.
TDateTime DateOf(TTableRec* rec, const char* name)
{
    TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field && !field->IsNull() ? field->GetAsDateTime() : TDateTime();
}

// Codes 3 and 7 give "3,7". An empty list gives an empty string, which the constructor reads as a
// missing setting.
QString CodeList(const QList<int>& codes)
{
    QStringList items;
    for (int code : codes)
        items << QString::number(code);
    return items.join(u',');
}

// A code role of the payroll settings; none without the settings.
QString RoleCodes(const char* role)
{
    // A failure while reading the settings counts as a missing setting, so the page still opens
    // and the constructor tells the user.
    try {
        if (TNUSection* nu = GetNUSection())
            return CodeList(nu->Codes(QString::fromLatin1(role)));
    } catch (const std::exception&) {
    }
    return QString();
}

// Shared by the year and month tables. Columns cannot be dragged, as a month of the year table is
// a pair of neighbouring columns under one heading.
QTableWidget* MakeGrid(QWidget* parent)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionsMovable(false);
    return grid;
}

QTableWidgetItem* Cell(const QString& text, int state)
{
    auto* item = new QTableWidgetItem(text);
    item->setData(kStateRole, state);
    return item;
}

// The day's holiday and day-off marks from the calendar (none without one).
void DayMarks(TZpClndr* calendar, TDateTime date, bool& holiday, bool& dayOff)
{
    // Both marks are cleared before the early return, so the caller gets defined values even
    // without a calendar or a date.
    holiday = dayOff = false;
    if (!calendar || date.IsZero())
        return;
    TZpDay day;
    calendar->GetDayNorm(date, day);
    holiday = day.Holiday;
    dayOff = day.DayOff;
}

} // namespace

// The signals are connected last, so setting the year and filling the budget list here cannot
// start Rebuild before days_ has its code lists. The first reading comes from BindControls.
TFormCalendZdn::TFormCalendZdn(QWidget* parent) : TChildFormAvto(parent), days_(std::make_unique<TEmpUnWorkDays>())
{
    setObjectName(QStringLiteral("FormCalendZdn"));
    setWindowTitle(QStringLiteral("Календарь заданий"));
    SetBaseCaption(QStringLiteral("Календарь заданий"));
    FixedCaptions = true;
    DbBound = false;
    auto* layout = new QVBoxLayout(Body());
    auto* bar = new QHBoxLayout;
    eYear_ = new TMonthYearEdit(Body());
    eYear_->setObjectName(QStringLiteral("eYear"));
    eYear_->SetDate(ZpCurrent().CurCalcMY.IsZero() ? Today() : ZpCurrent().CurCalcMY);
    eYear_->SetEnabledMonth(false);
    bar->addWidget(eYear_);
    bar->addWidget(new QLabel(QStringLiteral("Бюджет"), Body()));
    eBudCode_ = new QComboBox(Body());
    eBudCode_->setObjectName(QStringLiteral("eBudCode"));
    // The blank entry carries 0 and stays at index 0. BindControls falls back to it, and Rebuild
    // passes its 0 to Load as the budget.
    eBudCode_->addItem(QString(), 0);
    TLwQuery query(GetCurDatabaseName());
    query.SetSql(
        {QStringLiteral("SELECT Id, COALESCE(name,'') FROM BuhSrcFin WHERE COALESCE(del,0)=0 ORDER BY name, Id")});
    // If the query fails, the list keeps just the blank entry and the page remains usable.
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next())
            eBudCode_->addItem(query.Field(1).AsString().trimmed(), query.Field(0).AsInteger());
    bar->addWidget(eBudCode_);
    btnMonth_ = new QPushButton(QStringLiteral("Месяц"), Body());
    btnMonth_->setObjectName(QStringLiteral("BtnMonth"));
    btnMonth_->setAutoDefault(false);
    bar->addWidget(btnMonth_);
    bar->addStretch();
    layout->addLayout(bar);

    grid_ = MakeGrid(Body());
    grid_->setRowCount(31);
    // Column 0 holds the day number, then each month takes two columns, the weekday and the task
    // mark. Month m counted from 0 sits at 1 + 2m and 2 + 2m, so March (m = 2) has columns 5 and
    // 6.
    grid_->setColumnCount(1 + 12 * 2);
    QStringList headers{QString()};
    for (const QString& month : kMonths)
        headers << month << QString();
    grid_->setHorizontalHeaderLabels(headers);
    layout->addWidget(grid_, 1);
    PanelBtn()->setVisible(false);

    // The settings the unworked days rest on; a missing one is said once.
    const QString unworked = RoleCodes("ClndOutSet");
    const QString cancelling = RoleCodes("ClndOutUnSet");
    if (unworked.isEmpty())
        ShowMessage(QStringLiteral("Отсутствует настройка \"Нерабочие дни\""));
    TLwQuery codes(GetCurDatabaseName());
    const QString vacation = GetOtpCodes(&codes);
    if (vacation.isEmpty())
        ShowMessage(QStringLiteral("Отсутствует настройка отпускных"));
    const QString sick = GetBolCodes(&codes);
    if (sick.isEmpty())
        ShowMessage(QStringLiteral("Отсутствует настройка больничных"));
    // An empty list goes out as "-1", so the unworked, vacation and sick lists are never empty.
    // The cancelling codes are passed as they are and may be empty.
    const auto orNone = [](const QString& list) { return list.isEmpty() ? QStringLiteral("-1") : list; };
    days_->SetCodeLists(orNone(unworked), cancelling, orNone(vacation), orNone(sick));

    eYear_->OnUpdateRecord = [this](QObject*) { Rebuild(); };
    eYear_->OnChange = [this](QObject*) { Rebuild(); };
    connect(eBudCode_, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    connect(btnMonth_, &QPushButton::clicked, this, [this] { BtnMonthClick(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // Column 0 must be refused here: integer division turns (0 - 1) / 2 into 0, and a click on
        // a day number would count as January.
        if (column < 1 || row < 0 || row >= 31)
            return;
        // Both columns of a month lead to the same cell: 5 and 6 each give index 2, March.
        const TYearCell& cell = year_[size_t(row)][size_t((column - 1) / 2)];
        OpenDayTasks(cell.Date, cell.State, LastDayOfMonth(cell.Date));
    });
    // The card shows the page again after its other pages may have written.
    OnReopen = [this](TChildFormAvto*) { Rebuild(); };
}

// Defined here because the header only forward-declares the classes held by the unique_ptr
// members, and deleting them needs their full definitions.
TFormCalendZdn::~TFormCalendZdn() = default;

void TFormCalendZdn::ApplyModeToControls()
{
    // A view: every mode may look through the years and budgets.
    eYear_->setEnabled(true);
    // Follows the enabling of the whole editor, so that the month part ends up disabled: the page
    // shows a full year.
    eYear_->SetEnabledMonth(false);
    eBudCode_->setEnabled(true);
    btnMonth_->setEnabled(true);
    grid_->setEnabled(true);
}

void TFormCalendZdn::BindControls()
{
    TTableRec* rec = GetRec();
    const int bud = IntOf(rec, "Bud");
    // Without the blocker, setting the budget would run Rebuild with the previous employee's
    // calendar, and then a second time at the end of this method.
    const QSignalBlocker block(eBudCode_);
    const int index = eBudCode_->findData(bud);
    // findData gives -1 for a budget that is not in the list, for instance a deleted one; the
    // blank entry is chosen then.
    eBudCode_->setCurrentIndex(index < 0 ? 0 : index);
    // Cleared first, so an employee without a calendar, or with a code that is not found, does not
    // keep the previous employee's. DayMarks accepts null and gives no marks.
    calendar_ = nullptr;
    const int clndr = IntOf(rec, "Clndr");
    // The program's calendars (the workstation holds them while it runs).
    if (TZpAllClndr* all = clndr != 0 ? ZpAllClndr() : nullptr) {
        all->Refresh();
        try {
            calendar_ = &all->FindByCode(clndr);
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
        }
    }
    // The adapter refers to the calendar chosen above and is replaced together with it. Rebuild
    // hands its raw pointer to days_, so this has to come first.
    dayCalendar_.reset(calendar_ ? new TClndrDays(*calendar_) : nullptr);
    Rebuild();
}

void TFormCalendZdn::Rebuild()
{
    TTableRec* rec = GetRec();
    const int key = IntOf(rec, "KeyEmp");
    yearNumber_ = eYear_->GetYear();
    // Without an employee or a year there is nothing to read. year_ is emptied along with the
    // table, because clicks and the month view read year_, not the table items.
    if (key == 0 || yearNumber_ <= 0) {
        year_ = TYearGrid{};
        grid_->clearContents();
        return;
    }
    TCalcEmp emp;
    emp.KeyEmp = key;
    emp.BegDate = DateOf(rec, "BegDate");
    emp.EndDate = DateOf(rec, "EndDate");
    emp.Clndr = IntOf(rec, "Clndr");
    emp.Bud = IntOf(rec, "Bud");
    std::vector<TEmpMove> moves;
    TLwQuery query(GetCurDatabaseName());
    // ID breaks ties between moves of one date, so they reach Setup in a fixed order.
    query.SetSql({QStringLiteral("SELECT DateMove, COALESCE(Bud,0) FROM ZpEmpMove WHERE KeyEmp=") + SqlInt(key)
                  + QStringLiteral(" ORDER BY DateMove, ID")});
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next())
            moves.push_back(TEmpMove{query.Field(0).AsDateTime(), query.Field(1).AsInteger()});
    // Setup gives days_ the employee, calendar and moves before Load reads the tasks from 1
    // January to 31 December for the chosen budget.
    days_->Setup(emp, dayCalendar_.get(), moves);
    try {
        days_->Load(query, -1, eBudCode_->currentData().toInt(), TDateTime::FromDate(yearNumber_, 1, 1),
                    TDateTime::FromDate(yearNumber_, 12, 31));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // BuildYearGrid asks for days through this function, so it needs no knowledge of the database
    // or of days_.
    const TUnworkedLookup lookup = [this](TDateTime date) { return days_->FindDay(date); };
    year_ = BuildYearGrid(yearNumber_, emp.BegDate, emp.EndDate, lookup);
    Paint();
}

void TFormCalendZdn::Paint()
{
    const QColor noDay = grid_->palette().color(QPalette::ToolTipBase);
    // Repainting waits until all 31 × 25 = 775 items are replaced. setItem deletes the item it
    // replaces, so Paint can run any number of times.
    grid_->setUpdatesEnabled(false);
    for (int d = 0; d < 31; ++d) {
        grid_->setItem(d, 0, Cell(QString::number(d + 1), kCalWorkDay));
        for (int m = 0; m < 12; ++m) {
            const TYearCell& cell = year_[size_t(d)][size_t(m)];
            auto* day = Cell(cell.WeekDay, cell.State);
            auto* comm = Cell(QString(), cell.State);
            if (cell.State == kCalNoDay) {
                day->setBackground(noDay);
                comm->setBackground(noDay);
            } else {
                bool holiday = false, dayOff = false;
                DayMarks(calendar_, cell.Date, holiday, dayOff);
                // A holiday wins over a day off when the calendar marks both.
                if (holiday)
                    day->setBackground(QColor(Qt::magenta));
                else if (dayOff)
                    day->setBackground(QColor(Qt::cyan));
                // The second column is coloured apart from the first, so a holiday covered by a
                // task shows magenta and red side by side.
                if (cell.State == kCalUnworked)
                    comm->setBackground(QColor(Qt::red));
                else if (cell.State == kCalOutside)
                    comm->setBackground(QColor(Qt::gray));
            }
            grid_->setItem(d, 1 + m * 2, day);
            grid_->setItem(d, 2 + m * 2, comm);
        }
    }
    grid_->setUpdatesEnabled(true);
}

void TFormCalendZdn::BtnMonthClick()
{
    const int column = grid_->currentColumn();
    // Columns 3 and 4 both give 2, February. The day number column, or no current cell (-1), gives
    // January.
    const int month = column >= 1 ? (column - 1) / 2 + 1 : 1;
    TFormMonthZdn view(*this, month, this);
    RunModal(view);
}

void TFormCalendZdn::OpenDayTasks(TDateTime date, int state, TDateTime period) const
{
    // The cell's state filters the click first; the day is then looked up again, as the cell
    // itself does not carry the task keys.
    if (state != kCalUnworked)
        return;
    const std::optional<TEmpUnWorkDay> day = days_->FindDay(date);
    if (!day || day->State == kCalOutside || day->TaskKeys.isEmpty())
        return;
    TGridEmpZdn tasks(const_cast<TFormCalendZdn*>(this));
    // Makes the list a window of its own; as a plain child widget it would be drawn inside the
    // page.
    tasks.setWindowFlag(Qt::Window, true);
    tasks.SetPeriodDate(period);
    tasks.KeyList = day->TaskKeys;
    TActionSet ops;
    // Viewing is the only operation switched on, as the calendar changes nothing.
    ops.set(kOpView);
    tasks.SetOperations(ops);
    tasks.SetMasterFieldName(QStringLiteral("KeyEmp"));
    tasks.SetMasterRecord(GetRec());
    tasks.Execute();
}

TFormMonthZdn::TFormMonthZdn(const TFormCalendZdn& yearPage, int month, QWidget* parent)
    : TChildFormAvto(parent), yearPage_(yearPage)
{
    setObjectName(QStringLiteral("FormMonthZdn"));
    setWindowTitle(QStringLiteral("Месяц"));
    SetBaseCaption(QStringLiteral("Месяц"));
    FixedCaptions = true;
    DbBound = false;
    SetMode(kOpView);
    auto* layout = new QVBoxLayout(Body());
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Период"), Body()));
    eMonth_ = new TMonthYearEdit(Body());
    eMonth_->setObjectName(QStringLiteral("eMonth"));
    eMonth_->SetDate(TDateTime::FromDate(yearPage.EYear()->GetYear(), month, 1));
    // The year is locked because the weeks are built from the year page's grid, which holds that
    // one year.
    eMonth_->SetEnabledYear(false);
    bar->addWidget(eMonth_);
    bar->addStretch();
    layout->addLayout(bar);
    grid_ = MakeGrid(Body());
    grid_->setColumnCount(7);
    grid_->setHorizontalHeaderLabels(kWeekDays);
    layout->addWidget(grid_, 1);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // The row is checked against weeks_, which stays empty if Rebuild has returned early.
        if (row < 0 || row >= int(weeks_.size()) || column < 0 || column > 6)
            return;
        const TMonthCell& cell = weeks_[size_t(row)][size_t(column)];
        yearPage_.OpenDayTasks(cell.Date, cell.State,
                               TDateTime::FromDate(yearPage_.EYear()->GetYear(), eMonth_->GetMonth(), 1));
    });
    eMonth_->OnUpdateRecord = [this](QObject*) { Rebuild(); };
    eMonth_->OnChange = [this](QObject*) { Rebuild(); };
    BtnOk()->setVisible(false);
    BtnCancel()->setText(QStringLiteral("Закрыть"));
    Rebuild();
}

void TFormMonthZdn::Rebuild()
{
    const int month = eMonth_->GetMonth();
    const int year = yearPage_.EYear()->GetYear();
    // An unusable month or year leaves the weeks and the table as they were.
    if (month < 1 || month > 12 || year <= 0)
        return;
    // Days come from what the year page has already loaded, so changing the month reads nothing
    // from the database.
    const TUnworkedLookup lookup = [this](TDateTime date) { return yearPage_.UnworkedDays().FindDay(date); };
    weeks_ = BuildMonthGrid(yearPage_.YearGrid(), year, month, lookup);
    const QColor noDay = grid_->palette().color(QPalette::ToolTipBase);
    grid_->clearContents();
    grid_->setRowCount(int(weeks_.size()));
    for (int w = 0; w < int(weeks_.size()); ++w)
        for (int c = 0; c < 7; ++c) {
            const TMonthCell& cell = weeks_[size_t(w)][size_t(c)];
            QString text;
            if (cell.Day > 0) {
                text = QString::number(cell.Day);
                if (!cell.Comm.isEmpty())
                    text += QStringLiteral("  ") + cell.Comm;
                if (!cell.Codes.isEmpty())
                    text += u'\n' + cell.Codes;
            }
            auto* item = Cell(text, cell.State);
            item->setData(kKindRole, cell.Kind);
            // The first match sets the colour: state, then kind, then calendar marks. A holiday
            // with an unworked day of kind 1 is therefore light gray, not magenta.
            if (cell.State == kCalNoDay) {
                item->setBackground(noDay);
            } else if (cell.State == kCalOutside) {
                item->setBackground(QColor(Qt::gray));
            } else if (cell.Kind == 1) {
                item->setBackground(QColor(Qt::lightGray));
            } else if (cell.Kind == 2) {
                item->setBackground(QColor(Qt::green));
            } else if (cell.Kind == 3) {
                item->setBackground(QColor(Qt::darkGreen));
            } else {
                bool holiday = false, dayOff = false;
                DayMarks(yearPage_.Calendar(), cell.Date, holiday, dayOff);
                if (holiday)
                    item->setBackground(QColor(Qt::magenta));
                else if (dayOff)
                    item->setBackground(QColor(Qt::cyan));
            }
            grid_->setItem(w, c, item);
        }
    // Codes add a second line to a cell, so the row heights are fitted after all the texts are
    // set.
    grid_->resizeRowsToContents();
}

// Gives the card a function that makes a new page on each call; the owner passed in becomes its Qt
// parent and deletes it.
TPageFormClass CalendZdnPageClass()
{
    return [](QWidget* owner) -> QWidget* { return new TFormCalendZdn(owner); };
}
