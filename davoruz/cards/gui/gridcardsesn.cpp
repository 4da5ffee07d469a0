/*
 * Builds the list window of unified-social-tax cards over IncCards and opens it from the main
 * window. The constructor fixes the operations, rights and card class, then adds the filter fields
 * and print items to the base list. After that the base class works through the overrides, which
 * offer the filter, put the SELECT together and attach columns and display texts to its fields.
 * The alias c of IncCards ties these parts together, because filter, order and columns name their
 * fields through it. The print items find their cards by CardKey, so that field must stay in the
 * SELECT.
 */
#include "davoruz/cards/gui/gridcardsesn.h"

#include "davoruz/cards/gui/cardfilters.h"
#include "davoruz/cards/gui/esncardform.h"
#include "davoruz/cards/gui/princcard.h"
#include "davoruz/cards/gui/repcardesn2011.h"
#include "davoruz/core/gui/listkeys.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incplacefilter.h"
#include "davoruz/core/incrights.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"

#include <QMenu>

TGridCardsESN::TGridCardsESN(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridCardsESN"));
    const QString caption = QStringLiteral("Карточки единого социального налога");
    setWindowTitle(caption);
    SetBaseCaption(caption);
    SetKeyFieldName(QStringLiteral("CardKey"));
    TableName = QStringLiteral("IncCards");
    DefaultOrderBy = QStringLiteral("c.CardNum,c.CardKey");
    CardClass = CardClassOf<TEsnCardForm>();
    // A card open in one window (here or in the tax card editor) is refused
    // to the others with its holder's name.
    DocLocking = true;
    const TActionSet ops = ActionSetOf({kOpChange, kOpView, kOpPrint, kOpFilter, kOpSort});
    SetOperations(ops);
    // The rights start as the whole set of offered operations and lose kOpChange alone, so a user
    // who may not change cards can still view, print, filter and sort them.
    TActionSet rights = ops;
    // The figures are the tax card's: changing them takes the right to change cards.
    if (!IncRights().CanCards(1))
        rights.reset(kOpChange);
    SetRights(rights);
    Grid()->SetRowMarking(true);
    AddFilterFields();
    AddPrints();
}

// Each condition is written against the alias c, so a field added here must exist in the IncCards
// c of PrepareQuery. The place and year fields are kept in members because AskFilter and the
// accessors need them later.
void TGridCardsESN::AddFilterFields()
{
    TDBFlt* filter = GetFilter();
    filter->Title = QStringLiteral("Фильтр карточек ЕСН");
    fltPlace_ = AddCardsPlaceFilter(*filter, QStringLiteral("c.Place"));
    AddCardsFilterField<TFltString>(this, "FIOFilter", QStringLiteral("ФИО"), QStringLiteral("c.iFamily"));
    AddCardsFilterField<TFltString>(this, "TabNumFilter", QStringLiteral("Табельный номер"),
                                    QStringLiteral("c.TabNum"));
    // The card keeps the sex as a number: 1 a man, 2 a woman.
    auto* sex = AddCardsFilterField<TFltSelectValue>(this, "SexFilter", QStringLiteral("Пол"), QStringLiteral("c.Sex"));
    sex->SetStrings({QStringLiteral("Мужской=1"), QStringLiteral("Женский=2")});
    AddCardsFilterField<TFltDate>(this, "BirthDateFilter", QStringLiteral("Дата рождения"),
                                  QStringLiteral("c.BirthDay"));
    fltYear_ = AddCardsFilterField<TFltIntSimple>(this, "YearFilter", QStringLiteral("Год"), QStringLiteral("c.iYear"));
    // A year of 0 means that no working year is set: the field is still offered, but it is neither
    // filled nor switched on.
    if (const int year = IncMainParams().Year; year != 0) {
        fltYear_->SetBoundValue(0, year);
        fltYear_->SetIsOn(true);
    }
}

bool TGridCardsESN::AskFilter()
{
    // The place must be preset before the base method runs, since that is where the user is asked.
    PresetIncPlace(*fltPlace_);
    return TGridTools::AskFilter();
}

// Without a print menu nothing is added and report_ stays null, which callers of ReportItem() must
// expect.
void TGridCardsESN::AddPrints()
{
    QAction* prints = MenuItem(QStringLiteral("nPrints"));
    QMenu* print = prints && prints->menu() ? prints->menu() : nullptr;
    if (!print)
        return;
    auto* card = new QAction(QStringLiteral("Печать карточки"), print);
    card->setObjectName(QStringLiteral("nPrintEsnCard"));
    connect(card, &QAction::triggered, this, [this] {
        // The key is read at the moment of the click, and an empty list has no card to print.
        if (HasRows())
            davoruz::PrintEsnCard(ReadKeyFromDataSet().toInt());
    });
    // value(2) yields null when the menu has fewer than three entries, and insertAction then
    // appends the item instead of placing it third.
    print->insertAction(print->actions().value(2), card);
    // Kind 3 takes the marked rows, 5 takes all rows, and any other kind falls back to the current
    // row. The keys are collected before the report starts.
    report_ = davoruz::AddEsnCard2011ReportItem(this, [this](int kind) {
        const QList<int> keys = kind == 3 ? MarkedKeys() : kind == 5 ? AllKeys() : CurrentKeys();
        // The current key is remembered before the report runs and set again afterwards, so that
        // LocateKey can bring the cursor back to the same card.
        const QVariant current = ReadKeyFromDataSet();
        davoruz::RunEsnCard2011Report(kind, keys);
        SetKeyValue(current);
        LocateKey();
    });
    // This goes in after the card item, so the report stands first and moves the rest down: a menu
    // A, B, C becomes report, A, B, card, C.
    if (report_)
        print->insertAction(print->actions().value(0), report_);
}

void TGridCardsESN::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // concat_ws skips NULL parts, so a card without a patronymic still gets a name with no
    // trailing space. MainSpr, MainCode, CardNum and CardKey are read without being shown as
    // columns.
    QStringList lines{
        QStringLiteral("SELECT"),
        QStringLiteral("c.CardNum,c.TabNum,concat_ws(' ',c.iFamily,c.iName,c.iPatronymic) FIO,c.CardKey,"),
        QStringLiteral("c.iYear,c.MainSpr,c.MainCode,c.BegDate,c.EndDate,c.BirthDay,c.Sex"),
        QStringLiteral("FROM IncCards c")};
    // The filter's conditions and the order are added to the same lines, so this has to come
    // before SetSql.
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridCardsESN::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Таб.№;c.TabNum;10"),
                        QStringLiteral("ФИО;FIO;90"),
                        QStringLiteral("Год;c.iYear;8"),
                        QStringLiteral("ДатаПриема;c.BegDate;10"),
                        QStringLiteral("ДатаУвол;c.EndDate;10"),
                        QStringLiteral("ДатаРожд;c.BirthDay;10"),
                        QStringLiteral("Пол;c.Sex;2")};
}

void TGridCardsESN::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    // Only the displayed text is replaced: 1 shows as "М", 2 as "Ж", and any other number as a
    // blank. When the text is not asked for display, the stored number is returned, so 2 stays
    // "2".
    query->SetOnGetText(QStringLiteral("Sex"), [](const TLwField& field, QString& text, bool displayText) {
        const int sex = field.AsInteger();
        text = !displayText ? field.AsString()
               : sex == 1   ? QStringLiteral("М")
               : sex == 2   ? QStringLiteral("Ж")
                            : QString();
    });
}

std::unique_ptr<TTableRec> TGridCardsESN::CreateDataRecord()
{
    return std::make_unique<TIncCardsRec>();
}

// A modal card reports true only when it was accepted; a null card, or one allowed to be
// non-modal, is left to the base class.
bool TGridCardsESN::RunCard(int code, QDialog* card)
{
    // The card runs as the program's other modal windows do.
    if (card && !CardsNonModal)
        return RunModal(*card) == QDialog::Accepted;
    return TGridTools::RunCard(code, card);
}

QList<int> TGridCardsESN::CurrentKeys() const
{
    return CurrentRowKeys(*this, QStringLiteral("CardKey"));
}

QList<int> TGridCardsESN::MarkedKeys() const
{
    return MarkedRowKeys(*this, QStringLiteral("CardKey"));
}

QList<int> TGridCardsESN::AllKeys() const
{
    return AllRowKeys(*this, QStringLiteral("CardKey"));
}

void ShowCardsEsnList(QWidget* mainForm)
{
    // Only lists marked IsChild count as the main window's own; another TGridCardsESN found below
    // it is passed over.
    for (TGridCardsESN* open : mainForm->findChildren<TGridCardsESN*>())
        if (open->IsChild) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridCardsESN(mainForm);
    // IsChild is what the search above looks for, so without it the next call would open a second
    // list. Deletion on close keeps a closed list from being found again.
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}
