/*
 * A card for one work calendar: its header fields and the days of the years around the calculation
 * year. RecAssigned fills calendar_ from the record, the spin box picks one of the years held
 * there, and FillGrid draws it. The dialogs change the year in memory and the grid is redrawn
 * afterwards; ApplyRec later stores header and days in one transaction. Holidays are kept in the
 * registry, outside this card, which is why closing without acceptance reloads them.
 */
#include "payroll/refs/gui/formzpclnd.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/gui/zpclnddialogs.h"
#include "payroll/refs/gui/zpdaygrid.h"
#include "payroll/refs/zpallclndr.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QBoxLayout>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {

TRefFieldEdit* AddField(QBoxLayout* row, QWidget* parent, const char* name, const QString& caption,
                        const QString& field)
{
    row->addWidget(new QLabel(caption, parent));
    auto* edit = new TRefFieldEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->FieldName = field;
    row->addWidget(edit, 1);
    return edit;
}

QPushButton* AddTool(QBoxLayout* row, QWidget* parent, const char* name, const QString& caption,
                     const QString& hint = QString())
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog an auto-default button can be pressed by Enter; switching that off keeps Enter
    // in a field from starting a tool.
    button->setAutoDefault(false);
    button->setToolTip(hint);
    row->addWidget(button);
    return button;
}

int FirstWeekDayOf(TZpYear& year, int month)
{
    return year.Month(month).FirstWeekDay();
}

} // namespace

int GetCalcYear()
{
    // With no calculation month set, today's year is taken.
    const TDateTime month = ZpCurrent().CurCalcMY;
    return (month.IsZero() ? Today() : month).ToQDate().year();
}

// calendar_ is built from registry_, so registry_ has to be declared before it in the class:
// members are initialised in declaration order. The common registry stands in for a null argument,
// and if that is null too the database name stays empty.
TFormZpClnd::TFormZpClnd(TZpAllClndr* registry, QWidget* parent)
    : TChildFormAvto(parent),
      registry_(registry ? registry : ZpAllClndr()),
      calendar_(registry_, registry_ ? registry_->DatabaseName() : QString())
{
    setObjectName(QStringLiteral("FormZpClnd"));
    SetBaseCaption(QStringLiteral("Календарь"));
    resize(900, 640);
    // Two users never edit the days of one calendar at once.
    LockEnabled = true;
    auto* body = new QVBoxLayout(Body());

    auto* header = new QHBoxLayout;
    eShifr_ = AddField(header, Body(), "eShifr", QStringLiteral("Шифр:"), QStringLiteral("shifr"));
    // textEdited reports typing only, so the setText inside does not call this again. setText also
    // moves the cursor to the end, hence the saved position: a letter typed in the middle leaves
    // the cursor there.
    connect(eShifr_, &QLineEdit::textEdited, eShifr_, [this](const QString& text) {
        const int at = eShifr_->cursorPosition();
        eShifr_->setText(text.toUpper());
        eShifr_->setCursorPosition(at);
    });
    eName_ = AddField(header, Body(), "eName", QStringLiteral("Название:"), QStringLiteral("name"));
    body->addLayout(header);

    pTools_ = new QWidget(Body());
    pTools_->setObjectName(QStringLiteral("PTools"));
    auto* tools = new QHBoxLayout(pTools_);
    tools->setContentsMargins(0, 0, 0, 0);
    eMask_ = AddField(tools, pTools_, "eMask", QStringLiteral("Шаблон...:"), QStringLiteral("mask"));
    // The template is changed through its dialog only, which keeps the text shown here in step
    // with the one in calendar_.
    eMask_->setReadOnly(true);
    eMask_->Required = false;
    QPushButton* maskOffs = AddTool(tools, pTools_, "BtnMaskOffs", QStringLiteral("..."),
                                    QStringLiteral("Задать день, соответствующий 1-му янв."));
    btnShType_ = AddTool(tools, pTools_, "BtnShType", QString(), QStringLiteral("Сменить вид вывода"));
    QPushButton* praz = AddTool(tools, pTools_, "BtnPraz", QStringLiteral("Список праздников"));
    eCurYear_ = new QSpinBox(pTools_);
    eCurYear_->setObjectName(QStringLiteral("eCurYear"));
    eCurYear_->setToolTip(QStringLiteral("Сменить год"));
    // A wide range for the time before a record arrives; RecAssigned narrows it to three years.
    eCurYear_->setRange(1900, 2100);
    tools->addWidget(eCurYear_);
    body->addWidget(pTools_);

    grid_ = new TZpDayGrid(Body());
    grid_->setObjectName(QStringLiteral("Grid"));
    body->addWidget(grid_, 1);
    // A click on a month's heading tells the month's norm.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The clicked month becomes the current one, so "Месяц" opens the same month afterwards.
        // With no current row (-1) the first row is used.
        grid_->setCurrentCell(std::max(0, grid_->currentRow()), column);
        ShowMonthNorm(column + 1);
    });

    auto* buttons = qobject_cast<QBoxLayout*>(PanelBtn()->layout());
    auto* view = new QPushButton(QStringLiteral("Месяц"), PanelBtn());
    view->setObjectName(QStringLiteral("BtnView"));
    auto* minZp = new QPushButton(QStringLiteral("Мин.з/п"), PanelBtn());
    minZp->setObjectName(QStringLiteral("BtnMinZp"));
    for (QPushButton* b : {view, minZp}) {
        b->setAutoDefault(false);
        // Each button is inserted at the front, so the later one ends up first: "Мин.з/п", then
        // "Месяц".
        if (buttons)
            buttons->insertWidget(0, b);
    }

    connect(maskOffs, &QPushButton::clicked, this, &TFormZpClnd::BtnMaskOffsClick);
    connect(btnShType_, &QPushButton::clicked, this, &TFormZpClnd::BtnShTypeClick);
    connect(praz, &QPushButton::clicked, this, &TFormZpClnd::BtnPrazClick);
    connect(view, &QPushButton::clicked, this, &TFormZpClnd::BtnViewClick);
    connect(minZp, &QPushButton::clicked, this, &TFormZpClnd::BtnMinZpClick);
    connect(eCurYear_, &QSpinBox::valueChanged, this, &TFormZpClnd::YearChanged);
}

TZpYear* TFormZpClnd::ShownYear() const
{
    return calendar_.FindYear(eCurYear_->value());
}

void TFormZpClnd::RecAssigned()
{
    TChildFormAvto::RecAssigned();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // The years of the record shown before are dropped first, so none of their days can mix with
    // the new calendar's.
    calendar_.ClearYears();
    calendar_.ID = rec->FieldByName(QStringLiteral("ID"))->GetAsInteger();
    calendar_.Shifr = rec->FieldByName(QStringLiteral("shifr"))->GetAsString().trimmed();
    calendar_.Name = rec->FieldByName(QStringLiteral("name"))->GetAsString().trimmed();
    TFldRec* mask = rec->FieldByName(QStringLiteral("mask"));
    calendar_.SetTemplate(mask->GetAsString().trimmed());
    // The template goes back into the record in the form calendar_ gives it, so the record, the
    // edit and calendar_ hold the same text.
    mask->SetAsString(calendar_.TemplateText());
    ShowMask();

    const int calcYear = GetCalcYear();
    {
        // Setting the range or the value would fire YearChanged, which would add a blank year
        // before the stored ones are loaded. For 2024 the range becomes 2023 to 2025.
        const QSignalBlocker blocker(eCurYear_);
        eCurYear_->setRange(calcYear - 1, calcYear + 1);
        eCurYear_->setValue(calcYear);
    }
    // ID 0 is a calendar not stored yet, with no years to load. A stored one may still lack the
    // calculation year, and that is then added, so ShowYear has a year to draw.
    if (calendar_.ID != 0) {
        calendar_.LoadYears();
        if (!calendar_.FindYear(calcYear))
            calendar_.AddYear(calcYear);
    } else {
        calendar_.AddYear(calcYear);
    }
    ShowYear();
}

void TFormZpClnd::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // Looking through the years, the holidays and the months is for every
    // mode; the dialogs themselves refuse changes in view mode.
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    pTools_->setEnabled(true);
    grid_->setEnabled(true);
    // The grid stays enabled in view mode for scrolling and selecting; removing the edit triggers
    // is what stops typing into cells.
    grid_->setEditTriggers(edit ? QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
}

void TFormZpClnd::ShowMask()
{
    if (TTableRec* rec = GetRec())
        eMask_->setText(rec->FieldByName(QStringLiteral("mask"))->GetAsString());
}

int TFormZpClnd::SelectedMonth() const
{
    // Columns count from 0 and months from 1. With no current column, -1 + 1 gives 0, which is
    // raised to January.
    return std::clamp(grid_->currentColumn() + 1, 1, 12);
}

void TFormZpClnd::ShowYear()
{
    // The caption names the row headings the button switches to, not the present ones: with rows
    // numbered 1 to 31 it offers weekdays.
    btnShType_->setText(showType_ == 0 ? QStringLiteral("пн. вт. ср. чт....") : QStringLiteral("01,02,03,04..."));
    FillGrid();
}

void TFormZpClnd::FillGrid()
{
    TZpYear* year = ShownYear();
    grid_->SetYear(year);
    if (!year) {
        grid_->ClearDays(0, 12);
        return;
    }
    // The current cell is noted before the grid is rebuilt and restored at the end.
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    QStringList rows;
    if (showType_ == 0) {
        // Day d sits in row d - 1 whatever the month, so shorter months leave their last rows
        // without a day.
        grid_->ClearDays(31, 12);
        for (int r = 1; r <= 31; ++r)
            rows << QStringLiteral("%1").arg(r, 2);
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= year->Month(m).DaysInMonth(); ++d)
                grid_->SetDayCell(d - 1, m - 1, m, d, TZpDayGrid::TPrefix::WeekDay);
    } else {
        int count = 0;
        // Rows follow weekdays here, and a month begins at the row of its first weekday. A month
        // of 31 days starting on weekday 3 needs 3 + 31 - 1 = 33 rows, one starting on weekday 7
        // needs 37; the longest month sets the height.
        for (int m = 1; m <= 12; ++m)
            count = std::max(count, FirstWeekDayOf(*year, m) + year->Month(m).DaysInMonth() - 1);
        grid_->ClearDays(count, 12);
        for (int r = 1; r <= count; ++r)
            rows << DayLetters((r - 1) % 7 + 1);
        for (int m = 1; m <= 12; ++m) {
            const int first = FirstWeekDayOf(*year, m);
            for (int d = 1; d <= year->Month(m).DaysInMonth(); ++d)
                grid_->SetDayCell(first + d - 2, m - 1, m, d, TZpDayGrid::TPrefix::DayNumber);
        }
    }
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << MonthName(m);
    grid_->setHorizontalHeaderLabels(months);
    grid_->setVerticalHeaderLabels(rows);
    const QFontMetrics metrics(grid_->font());
    grid_->verticalHeader()->setDefaultSectionSize(metrics.height() + 1 + 3);
    grid_->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("сентябрь")) + 1 + 3
                                                     + 24);
    // The two layouts and the years place days differently, so the old position is taken up again
    // only if it still holds a day.
    if (row >= 0 && column >= 0 && grid_->CellDay(row, column) != 0)
        grid_->setCurrentCell(row, column);
}

void TFormZpClnd::ShowMonthNorm(int month)
{
    double hours = 0;
    // The norm is computed in its own statement because it also fills hours, which the message
    // needs as its second argument.
    const int days = calendar_.GetMonthNorm(eCurYear_->value(), month, hours);
    ShowMessage(QStringLiteral("Норма дней: %1\r\nНорма часов: %2")
                    .arg(days)
                    .arg(FormatDisplayNumber(QStringLiteral("0.00"), hours)));
}

void TFormZpClnd::BtnViewClick()
{
    if (TZpYear* year = ShownYear()) {
        // The month dialog gets the held year itself, not a copy, so the grid is redrawn whatever
        // way the dialog ends.
        ShowCalendarMonth(*year, SelectedMonth(), Mode(), this);
        ShowYear();
    }
}

void TFormZpClnd::BtnMinZpClick()
{
    if (TZpYear* year = ShownYear(); year && EditMinZp(*year, Mode(), this))
        ShowYear();
}

void TFormZpClnd::BtnPrazClick()
{
    TZpYear* year = ShownYear();
    if (!year || !registry_)
        return;
    // The year's own entry, never the default list every other year shares:
    // the edit is saved as this year's holidays.
    TIntArray& list = registry_->EnsureYear(year->Year()).Holidays;
    // The list is a reference into the registry, so the edit reaches it at once, before the card
    // is saved; DoClosing takes it back on cancel. A false answer leaves the year's holiday marks
    // as they were.
    if (!EditHolidays(year->Year(), list, Mode(), this))
        return;
    // A day taken off the list is no holiday any more.
    for (int d = 1; d <= year->DayCount(); ++d)
        year->SetHoliday(d, false);
    year->MarkHolidays(list);
    ShowYear();
}

void TFormZpClnd::BtnMaskOffsClick()
{
    TZpYear* year = ShownYear();
    int position = 1;
    if (!year || !AskTemplateStart(Mode(), calendar_, position, this))
        return;
    if (TTableRec* rec = GetRec())
        rec->FieldByName(QStringLiteral("mask"))->SetAsString(calendar_.TemplateText());
    ShowMask();
    // The position asked for belongs to the shown year's 1 January, so the other years are filled
    // with 0 instead. They are taken outward from the shown year, nearest first. Two steps each
    // way are needed because the spin box spans three years: from 2025 in 2023 to 2025, both 2024
    // and 2023 have to follow. Years not held are skipped.
    year->FillFromTemplate(position);
    const int shown = year->Year();
    for (int other : {shown - 1, shown - 2, shown + 1, shown + 2})
        if (TZpYear* held = calendar_.FindYear(other))
            held->FillFromTemplate(0);
    ShowYear();
}

void TFormZpClnd::BtnShTypeClick()
{
    showType_ = 1 - showType_;
    ShowYear();
    TZpYear* year = ShownYear();
    // The current cell goes to 1 January, which is the top row by day number but row first - 1 by
    // weekday: weekday 3 gives row 2.
    grid_->setCurrentCell(showType_ == 0 || !year ? 0 : FirstWeekDayOf(*year, 1) - 1, 0);
}

void TFormZpClnd::YearChanged()
{
    if (!GetRec())
        return;
    // Years already visited stay in calendar_, so changes made in one survive switching to another
    // and are there when the card is saved.
    if (!calendar_.FindYear(eCurYear_->value()))
        calendar_.AddYear(eCurYear_->value());
    ShowYear();
}

bool TFormZpClnd::ApplyRec(int state, TTableRec* rec)
{
    // Without a database binding there is no transaction or lock to manage, and the base handles
    // the record alone.
    if (!DbBound || !rec)
        return TChildFormAvto::ApplyRec(state, rec);
    // The header and the days are one change; the lock goes only after
    // both are committed.
    keepLock_ = true;
    // While the flag is set UnlockRec does nothing, so the base cannot release the lock before the
    // commit. The guard resets it on each early exit; the lock itself is not released there, and
    // the card still holds it for another attempt.
    auto restore = qScopeGuard([this] { keepLock_ = false; });
    try {
        PgTransaction transaction(rec->GetDatabase()->Connection());
        // On deletion the days go before the header; on other changes they are saved after it,
        // once the base has accepted the record.
        if (InModeSet(state, TModeSet::Delete))
            calendar_.DeleteYears(*rec);
        if (!TChildFormAvto::ApplyRec(state, rec))
            return false;
        if (!InModeSet(state, TModeSet::Delete)) {
            // The header may have been edited since RecAssigned, so its fields are read again
            // before the days are saved.
            calendar_.Shifr = rec->FieldByName(QStringLiteral("shifr"))->GetAsString().trimmed();
            calendar_.Name = rec->FieldByName(QStringLiteral("name"))->GetAsString().trimmed();
            calendar_.Save(*rec);
        }
        // Reached only when both parts went through: a refusal by the base or an exception leaves
        // the block before the commit.
        transaction.Commit();
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    restore.dismiss();
    // The flag has to be cleared before UnlockRec, which would otherwise skip the release; the
    // guard would clear it only on return, too late.
    keepLock_ = false;
    UnlockRec(rec);
    return true;
}

void TFormZpClnd::UnlockRec(TTableRec* rec)
{
    if (!keepLock_)
        TChildFormAvto::UnlockRec(rec);
}

void TFormZpClnd::DoClosing()
{
    TChildFormAvto::DoClosing();
    // An accepted card keeps the registry's lists as edited, since they were saved with it.
    if (result() == QDialog::Accepted || !registry_)
        return;
    // Cancelled: the holidays and wages changed in the dialogs go.
    try {
        registry_->ReloadHolidays();
    } catch (const Exception& e) {
        // A failed reload is reported here and does not stop the window from closing.
        ShowError(e.Message());
    }
}
