/*
 * Provides two windows for recalculating a report: a pick list of persons with their amounts, and
 * a grid of report lines to be edited. The pick list copies the given rows into its memory table
 * once. The line grid owns a working TRptLst and reaches its figures through the table's handlers,
 * with LineCodes, LineCaption, FigureText and SetFigure deciding which lines exist and what they
 * show. Saving merely closes the window as accepted, and the caller then takes the lines.
 */
#include "davoruz/reports/gui/rptrecalcgrids.h"

#include "davoruz/reports/rptlst.h"
#include "libmain/comp/listoperations.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/periods.h"
#include "platform/datetime.h"

#include <QAction>

namespace {

const QString kClcCodeField = QStringLiteral("Code");
const QString kClcCaptionField = QStringLiteral("Caption");

} // namespace

TGridRecalcRpt::TGridRecalcRpt(const char* name, const QList<TTextColumn>& texts, const QStringList& amounts,
                               const QList<TRow>& rows, int width, QWidget* parent)
    : TGridMTable(parent)
{
    setObjectName(QLatin1String(name));
    SetNonIntegerKey(true);
    // The fixed person fields come first, then the caller's text and amount columns. All of them
    // must be defined before the table is opened.
    table_.AddField(QStringLiteral("TabNum"), ftString, 10);
    table_.AddField(QStringLiteral("FIO"), ftString, 100);
    table_.AddField(QStringLiteral("StNom"), ftString, 14);
    for (const TTextColumn& text : texts)
        table_.AddField(QLatin1String(text.Field), ftString, text.Size);
    for (const QString& amount : amounts)
        table_.AddField(amount, ftCurrency);
    table_.Open();
    for (const TRow& row : rows) {
        table_.Append();
        table_.FieldByName(QStringLiteral("TabNum")).SetValue(row.Person.TabNum);
        table_.FieldByName(QStringLiteral("FIO")).SetValue(row.Person.FullName());
        table_.FieldByName(QStringLiteral("StNom")).SetValue(row.Person.StNom);
        // Values are matched to columns by position. A row with two texts for three columns leaves
        // the third unset, and surplus values are ignored.
        for (int i = 0; i < texts.size() && i < row.Texts.size(); ++i)
            table_.FieldByName(QLatin1String(texts.at(i).Field)).SetValue(row.Texts.at(i));
        for (int i = 0; i < amounts.size() && i < row.Amounts.size(); ++i)
            table_.FieldByName(amounts.at(i)).SetValue(QVariant::fromValue(row.Amounts.at(i)));
        table_.Post();
    }
    table_.First();
    SetDataSet(&table_);
    SetOperations(ActionSetOf({kOpSelect, kOpSort}));
    SetRights(ActionSetOf({kOpView, kOpSelect, kOpSort}));
    if (QAction* select = Button(QStringLiteral("BtnSelect")))
        select->setText(QStringLiteral("Применить"));
    resize(width, 480);
}

TGridRecalcRpt::~TGridRecalcRpt()
{
    // Detaches the table while it still exists, so the grid is not left with a pointer to a
    // destroyed data set.
    SetDataSet(nullptr);
}

// ---------------------------------------------------------------------------

TGridRptClc::TGridRptClc(const char* name, std::unique_ptr<TRptLst> list, int columns, const QList<int>& countColumns,
                         QWidget* parent)
    : TRptLineGrid(parent), list_(std::move(list))
{
    // The window takes ownership of the list, which must not be null: it is used at once here and
    // later by the handlers.
    setObjectName(QLatin1String(name));
    // The distribution works on its own copy: the caller's report takes its
    // lines only on "Сохранить".
    list_->AutoReload = false;
    table_.AddField(kClcCaptionField, ftString, 100)->SetDisplayLabel(QStringLiteral("Наименование"));
    table_.AddField(kClcCodeField, ftInteger)->SetDisplayLabel(QStringLiteral("Код строки"));
    // Three columns become F0, F1 and F2, the names that RptFieldColumn turns back into numbers.
    // Columns listed in countColumns hold plain numbers, the others money.
    for (int column = 0; column < columns; ++column)
        table_.AddField(QStringLiteral("F%1").arg(column), countColumns.contains(column) ? ftFloat : ftCurrency);
    table_.Text = [this](int row, const QString& field) -> QString {
        const int code = table_.RowCode(row);
        if (field == kClcCaptionField)
            return LineCaption(code);
        // The code is shown with at least three digits, so 10 appears as 010.
        if (field == kClcCodeField)
            return QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
        const int column = RptFieldColumn(field);
        return column < 0 ? QString() : FigureText(code, column);
    };
    // Input to the caption or code is ignored. After a figure is set the whole grid is repainted,
    // because other cells may be computed from it.
    table_.Input = [this](int row, const QString& field, const QString& text) {
        const int column = RptFieldColumn(field);
        if (column < 0)
            return;
        SetFigure(table_.RowCode(row), column, ParseRptAmount(text));
        Repaint();
    };
    // Buttons are inserted from right to left: Save goes before Exit, then Recalc before Save,
    // which gives the order Recalc, Save, Exit.
    btnSave_ = AddRptButton(*this, "BtnSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить"), 24,
                            Button(QStringLiteral("BtnExit")));
    btnRecalc_ =
        AddRptButton(*this, "BtnRecalc", QStringLiteral("Пересчитать"), QStringLiteral("Пересчитать"), 12, btnSave_);
    connect(btnSave_, &QAction::triggered, this, &TGridRptClc::Save);
    connect(btnRecalc_, &QAction::triggered, this, &TGridRptClc::Recalc);
}

// Defined here, where TRptLst is a complete type, as unique_ptr needs for deleting the list.
TGridRptClc::~TGridRptClc() = default;

int TGridRptClc::Execute()
{
    // The rows must exist before the window is shown. Showing it again adds none, since FillCodes
    // leaves a filled table alone.
    FillCodes(LineCodes());
    UpdateCaption();
    return TRptLineGrid::Execute();
}

// Without editing, both buttons disappear, so a window opened for reading offers neither saving
// nor recalculating.
void TGridRptClc::SetAllowEdit(bool on)
{
    TRptLineGrid::SetAllowEdit(on);
    if (btnSave_)
        btnSave_->setVisible(on);
    if (btnRecalc_)
        btnRecalc_->setVisible(on);
}

bool TGridRptClc::IsCellReadOnly(int column, int row) const
{
    // The grid column is translated through its field name, since its position is not the figure's
    // number. Caption and code give -1 and are therefore read-only.
    const int figure = RptFieldColumn(ColumnField(column));
    return figure < 0 || !GetAllowEdit() || IsFigureReadOnly(table_.RowCode(row), figure);
}

void TGridRptClc::Save()
{
    // Nothing is written to the database here. The accepted result tells the caller to take over
    // the lines.
    setResult(QDialog::Accepted);
    done(QDialog::Accepted);
}

void TGridRptClc::Recalc()
{
    // A refusal leaves the figures as they stand, including those typed by hand.
    if (!AskYesNo(QStringLiteral("Пересчитать отчет ?"), QStringLiteral("Пересчитать")))
        return;
    RecalcFromCards();
    // The recalculation changes the list and not the table rows, so the grid must be told to draw
    // the new figures.
    Repaint();
}

// The title names the period of the working list, which must be set by then. True means that the
// window ended with a non-zero result; the window stays the caller's.
bool TGridRptClc::RunRecalcWindow(TGridRecalcRpt& window) const
{
    window.setWindowTitle(QStringLiteral("Данные перерасчета за ")
                          + MonthYearStr(TDateTime::FromQDate(list_->Period())));
    return window.Execute() != 0;
}
