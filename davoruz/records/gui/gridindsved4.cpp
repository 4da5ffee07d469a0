/*
 * Sets up the windows of the later quarterly form by giving shared base classes their table names,
 * captions and sum titles. The list opens its card through CardClass, the card builds its two
 * pages in PageFormClass, and the payments page opens the card of a single month line the same
 * way. LateLines() is handed to both the grid of month lines and their card, so the two work from
 * one description of the lines.
 */
#include "davoruz/records/gui/gridindsved4.h"

#include "davoruz/core/increcords.h"
#include "davoruz/records/gui/formchecksum.h"
#include "davoruz/records/indsvedops.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/fltnumeric.h"
#include "platform/dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace davoruz {

// ---- the list ----------------------------------------------------------------------

TGridIndSved4::TGridIndSved4(QWidget* parent)
    : TGridIndSved(parent, QStringLiteral("IncIndSved4"), QStringLiteral("Индивидуальные сведения для ПФР СЗВ 6-4"),
                   QStringLiteral("IncISStag4"), true)
{
    setObjectName(QStringLiteral("GridIndSved4"));
    CardClass = CardClassOf<TFormIndSved4>();
    // The condition reads the month lines by the alias Lst and looks at payments and base alone;
    // the lines' third sum, the excess over the limit, plays no part.
    AddNegativeFilter(QStringLiteral("IncIndSvedLst4"), QStringLiteral("(Lst.AllSum < 0) OR (Lst.BaseSum < 0)"));
    AddUtility("TBItem1", QStringLiteral("Расчет страховой части"), [this] { CalcStrSums(); });
}

void TGridIndSved4::UpdateCaption()
{
    // The year is shown just while its filter exists and is on: a filter set to 2012 ends the
    // title with "за 2012 год".
    const QString year = fltYear_ && fltYear_->IsOn() ? QString::number(fltYear_->BoundValue(0).toInt()) : QString();
    setWindowTitle(QStringLiteral("Индивидуальные сведения для ПФР СЗВ-6-4 за ") + year + QStringLiteral(" год"));
}

std::unique_ptr<TTableRec> TGridIndSved4::CreateDataRecord()
{
    return std::make_unique<TIndSvedRec4>(qSelect()->DatabaseName());
}

// ---- the record card ----------------------------------------------------------------

TFormIndSved4::TFormIndSved4(QWidget* parent) : TFormIndSvedCard(parent)
{
    setObjectName(QStringLiteral("FormIndSved4"));
    SetBaseCaption(QStringLiteral("Индивидуальные сведения для ПФР СЗВ-6-4"));
    auto* body = new QVBoxLayout(Body());
    AddQuarterlyRecord(body, true);
    AddPage(body, QStringLiteral("Записи о трудовом стаже"));
    AddPage(body, QStringLiteral("Записи о выплатах"), "PageMonths");
    resize(920, 700);
}

TPageFormClass TFormIndSved4::PageFormClass(int index) const
{
    // The indexes follow the order of the AddPage calls in the constructor: 0 is the work periods,
    // 1 the payments. Reorder both places together, or a tab opens the wrong list.
    if (index == 0)
        return [](QWidget* owner) -> QWidget* { return new TGridISStag(owner, QStringLiteral("IncISStag4")); };
    if (index == 1)
        return [](QWidget* owner) -> QWidget* { return new TGridIndLst4(owner); };
    return TChildFormAvto::PageFormClass(index);
}

// ---- the month lines --------------------------------------------------------------------

TGridIndLst4::TGridIndLst4(QWidget* parent)
    : TGridIndLst3(parent, "GridIndLst4", LateLines(),
                   {QStringLiteral("Выплаты всего"), QStringLiteral("База для начисления взносов"),
                    QStringLiteral("Суммы, превышающая предельную")})
{
    // Assigned after the base constructor has run, so this card is the one that stands for the
    // lines of this form.
    CardClass = CardClassOf<TFormIndLst4>();
}

std::unique_ptr<TTableRec> TGridIndLst4::CreateDataRecord()
{
    return std::make_unique<TIndSvedLstRec4>(qSelect()->DatabaseName());
}

// The order of the editors matters: EBaseSum() and EPrevSum() fetch them by position, 1 and 2, and
// the base class takes the first two as payments and base.
TFormIndLst4::TFormIndLst4(QWidget* parent)
    : TFormIndLst3(parent, "FormIndLst4", LateLines(),
                   {{"EAllSum", QStringLiteral("Всего выплат")},
                    {"EBaseSum", QStringLiteral("База для нач.страховых")},
                    {"EPrevSum", QStringLiteral("Сумма превышения предельной")}})
{}

} // namespace davoruz
