/*
 * Shows the tax cards as a filtered list and starts the work done on them: printing, copying from
 * earlier years, checks, address updates, certificates and group changes. Opening takes two steps:
 * PrepareOpen has the figures of the cards chosen by CardWhere gathered into a working table, then
 * opens the select built by PrepareQuery, which applies ListWhere to those figures. Both steps
 * share one transaction. Certificates and group changes go through the functions in CardListHooks,
 * and their actions stay disabled while these are not set. Utilities that change cards reopen the
 * list afterwards on a chosen key.
 */
#include "davoruz/cards/gui/gridcards.h"

#include "davoruz/cards/gui/princcard.h"

#include "davoruz/cards/gui/cardfilters.h"

#include "davoruz/cards/addressupdate.h"
#include "davoruz/cards/cardcreation.h"
#include "davoruz/cards/cardlist.h"
#include "davoruz/cards/cardlistchecks.h"
#include "davoruz/cards/cardsql.h"
#include "davoruz/cards/gui/cardform.h"
#include "davoruz/core/gui/listkeys.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incplacefilter.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// A yes/no field whose two answers are conditions of their own.
class TFltCardYesNo : public TFltBoolean {
public:
    TFltCardYesNo(QObject* owner, const QString& yes, const QString& no) : TFltBoolean(owner), yes_(yes), no_(no) {}
    // The answer picks one of two complete SQL conditions instead of comparing a column with a
    // value. The parentheses keep the text whole when it is joined to others by AND.
    QString GetCondition() override { return u'(' + (Value() ? yes_ : no_) + u')'; }

private:
    QString yes_;
    QString no_;
};

// The duplicate searches: switched on, each keeps the cards that have a
// twin of the year by the columns; their yes/no value means nothing.
QString TwinCondition(const QString& alias, const QString& match)
{
    // The alias names the second copy of IncCards, and the unequal keys keep a card from being its
    // own twin. With alias Dub and a match on MainCode, cards 10 and 11 of one year and code find
    // each other; the same code in another year does not count.
    return QStringLiteral("EXISTS (SELECT %1.CardKey FROM IncCards %1 WHERE %2 AND %1.iYear=Card.iYear"
                          " AND %1.CardKey<>Card.CardKey)")
        .arg(alias, match);
}

QAction* AddCardsUtility(QMenu* menu, const char* name, const QString& caption, int tag,
                         const std::function<void()>& run)
{
    // A tag of 0 leaves the item untagged, so the rule for empty lists does not touch it. The menu
    // is the connection's context object, so the handler is dropped together with the menu.
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    if (tag != 0)
        SetActionTag(item, tag);
    if (run)
        QObject::connect(item, &QAction::triggered, menu, run);
    return item;
}

// The group-2 tags: enabled only while the list has rows.
constexpr int kRowsTag = 2000;

} // namespace

TCardListHooks& CardListHooks()
{
    // One set serves the whole program, and whatever is put in here is seen by each open list. A
    // member can be unset, so callers test it before the call.
    static TCardListHooks hooks;
    return hooks;
}

TGridCards::TGridCards(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridCards"));
    const QString caption = QStringLiteral("Налоговые карточки");
    setWindowTitle(caption);
    SetBaseCaption(caption);
    SetKeyFieldName(QStringLiteral("CardKey"));
    TableName = QStringLiteral("IncCards");
    DefaultOrderBy = QStringLiteral("Card.CardNum,Card.CardKey");
    CardClass = CardClassOf<TCardForm>();
    // A card open in one window is refused to the others with its holder's name.
    DocLocking = true;
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpPrint, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    // The list offers the full set of operations, while the rights decide which may be used.
    // Without the right to change cards, adding, changing and deleting drop out; viewing,
    // printing, filtering and sorting stay.
    TActionSet rights = ops;
    if (!IncRights().CanCards(1))
        for (int op : {kOpAdd, kOpChange, kOpDelete})
            rights.reset(op);
    SetRights(rights);
    Grid()->SetRowMarking(true);
    // The filter fields have to exist before the list is first opened: GetWhere, ListWhere and
    // PrepareOpen use the stored pointers, and apart from the subdivision's they do so without a
    // null test.
    AddFilterFields();
    AddMenus();
}

void TGridCards::AddFilterFields()
{
    TDBFlt* filter = GetFilter();
    filter->Title = QStringLiteral("Фильтр налоговых карточек");
    fltPlace_ = AddCardsPlaceFilter(*filter, QStringLiteral("Card.Place"));
    AddCardsFilterField<TFltString>(this, "FIOFilter", QStringLiteral("ФИО"), QStringLiteral("Card.iFamily"));
    auto* tabNum = AddCardsFilterField<TFltString>(this, "TabNumFilter", QStringLiteral("Табельный номер"),
                                                   QStringLiteral("Card.TabNum"));
    tabNum->SetOptions(TFltStrOptions(fsoUpCase) | fsoSubLStr);
    // The subdivision is the payroll account's: it selects the cards through
    // their persons' accounts, never through the card's own columns, and
    // means something only for a payroll place.
    fltPodr_ = AddFltSbd(*filter, nullptr, filter->Count(), QStringLiteral("Emp.Podr"), QStringLiteral("FltPodr"));
    if (fltPodr_) {
        // Taken out of the ordinary condition; PrepareOpen hands this field's SQL to
        // BuildCardFigures separately.
        fltPodr_->ToSQL = false;
        fltPodr_->SetUsrEdit(IncMainParams().IsZpPlace);
    }
    auto* sex =
        AddCardsFilterField<TFltSelectValue>(this, "SexFilter", QStringLiteral("Пол"), QStringLiteral("Card.Sex"));
    sex->SetStrings({QStringLiteral("Мужской=1"), QStringLiteral("Женский=2")});
    AddCardsFilterField<TFltString>(this, "FltInn", QStringLiteral("ИНН"), QStringLiteral("Card.Inn"));
    AddCardsFilterField<TFltString>(this, "FltStNom", QStringLiteral("№ страх.св."), QStringLiteral("Card.StNom"));
    // A missing birth date is compared as 1 January 1900, since a comparison with NULL would drop
    // the card whatever was asked. A search for people born before 1950 therefore also brings up
    // the cards with no date.
    AddCardsFilterField<TFltDate>(this, "BirthDateFilter", QStringLiteral("Дата рождения"),
                                  QStringLiteral("COALESCE(Card.BirthDay,DATE '1900-01-01')"));
    AddCardsFilterField<TFltDate>(this, "AddmitanceDateFilter", QStringLiteral("Дата приема на работу"),
                                  QStringLiteral("Card.BegDate"));
    AddCardsFilterField<TFltDate>(this, "DismissDateFilter", QStringLiteral("Дата увольнения"),
                                  QStringLiteral("Card.EndDate"));
    // Dismissal is read from the date alone: yes asks for cards that have an EndDate, no for cards
    // without one, and the date's value plays no part, so a future date counts as dismissed.
    AddCardsFilterField<TFltCardYesNo>(this, "DismissedFilter", QStringLiteral("Уволенные"),
                                       QStringLiteral("Card.EndDate"), QStringLiteral("Card.EndDate IS NOT NULL"),
                                       QStringLiteral("Card.EndDate IS NULL"));
    fltYear_ =
        AddCardsFilterField<TFltIntSimple>(this, "YearFilter", QStringLiteral("Год"), QStringLiteral("Card.iYear"));
    auto* docKind =
        AddCardsFilterField<TFltSelect>(this, "FltRefCode", QStringLiteral("Документ"), QStringLiteral("Card.RefCode"));
    docKind->SetSprNum(235);
    AddCardsFilterField<TFltString>(this, "FltDocNum", QStringLiteral("Серия,номер"), QStringLiteral("Card.DocNum"));
    AddCardsFilterField<TFltDate>(this, "FltDocDate", QStringLiteral("Дата выдачи"), QStringLiteral("Card.DocDate"));
    AddCardsFilterField<TFltString>(this, "FltDocDistr", QStringLiteral("Кем выдан"), QStringLiteral("Card.DocDistr"));
    // All of these are searched as text. The country code is cast because it is held as a number,
    // which the text operations of a string filter would not accept.
    const struct {
        const char* name;
        const char* title;
        const char* column;
    } address[] = {
        {"FltCntrCode", "Код страны", "Card.CntrCode::text"},
        {"FltRajon", "Район", "Card.Rajon"},
        {"FltStreet", "Улица", "Card.Street"},
        {"FltInd", "Индекс", "Card.Ind"},
        {"FltCity", "Город", "Card.City"},
        {"FltBldNum", "Дом", "Card.BldNum"},
        {"FltKorpNum", "Корпус", "Card.KorpNum"},
        {"FltRegCode", "Код региона", "Card.RegCode"},
        {"FltNasPunkt", "Нас.пункт", "Card.NasPunkt"},
        {"FltAprNum", "Квартира", "Card.AprNum"},
        {"FltPhone", "Телефон", "Card.Phone"},
        {"FltPostAddress", "Почтовый адрес", "Card.PostAddress"},
    };
    for (const auto& a : address) {
        auto* field =
            AddCardsFilterField<TFltString>(this, a.name, QString::fromUtf8(a.title), QString::fromLatin1(a.column));
        field->SetOptions(TFltStrOptions(fsoUpCase) | fsoSubMStr);
    }
    // The list's own conditions: they apply to the figures, not to the cards.
    fltDiffTax_ =
        AddCardsFilterField<TFltCardYesNo>(this, "FltDiffTax", QStringLiteral("Исчислено<>Удержано"), QString(),
                                           QStringLiteral("COALESCE(Tmp.TaxCalc,0)-COALESCE(Tmp.Tax,0)<>0"),
                                           QStringLiteral("COALESCE(Tmp.TaxCalc,0)-COALESCE(Tmp.Tax,0)=0"));
    // COALESCE counts a missing mark as 0, so a card without one answers "no" instead of falling
    // out of both answers. The tax difference above treats missing sums the same way.
    fltKl_ = AddCardsFilterField<TFltCardYesNo>(this, "FltKl", QStringLiteral("Неверный адрес"), QString(),
                                                QStringLiteral("COALESCE(Tmp.Kl,0)<>0"),
                                                QStringLiteral("COALESCE(Tmp.Kl,0)=0"));
    fltDubl_ =
        AddCardsFilterField<TFltBoolean>(this, "FltDubl", QStringLiteral("Дублирование карточек по коду"), QString());
    fltDublFio_ =
        AddCardsFilterField<TFltBoolean>(this, "FltDublFio", QStringLiteral("Дублирование карточек по ФИО"), QString());
    fltStDubl_ = AddCardsFilterField<TFltBoolean>(this, "FltStDubl", QStringLiteral("Дублирование страховых номеров"),
                                                  QString());
    // With ToSQL off the base class leaves these five out of its condition, and this class places
    // them itself: the first two in ListWhere, the three duplicate searches in GetWhere. A new
    // field of this sort has to be added to one of those methods as well, or switching it on will
    // do nothing.
    for (TFltField* own : std::initializer_list<TFltField*>{fltDiffTax_, fltKl_, fltDubl_, fltDublFio_, fltStDubl_})
        own->ToSQL = false;

    const TIncMainPars& main = IncMainParams();
    // The list starts out limited to the working year. A year of 0 means none is set, and then the
    // filter stays off and cards of all years are let through.
    if (main.Year != 0) {
        fltYear_->SetBoundValue(0, main.Year);
        fltYear_->SetIsOn(true);
    }
}

void TGridCards::AddMenus()
{
    // The base class may already have a print menu; its own is extended, and a new one is added to
    // the bar when there is none.
    QAction* prints = MenuItem(QStringLiteral("nPrints"));
    QMenu* print = prints && prints->menu() ? prints->menu() : MenuBar()->addMenu(QStringLiteral("Печать"));
    AddCardsUtility(print, "nPrintCard", QStringLiteral("Печать карточки"), kRowsTag, [this] {
        // The tag already disables the item on an empty list, but the handler tests again because
        // it needs a current row to read the key from.
        if (HasRows())
            davoruz::PrintIncCard(ReadKeyFromDataSet().toInt());
    });
    AddCardsUtility(print, "nPrintEsnCard", QStringLiteral("Индивидуальная карточка ЕСН"), kRowsTag, [this] {
        if (HasRows())
            davoruz::PrintEsnCard(ReadKeyFromDataSet().toInt());
    });

    utils_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils_->setObjectName(QStringLiteral("nUtils"));
    AddCardsUtility(utils_, "nCopyLastYear", QStringLiteral("Добавить карточки по прошлому расчетному году"), 0,
                    [this] { CopyFromLastYear(); });
    AddCardsUtility(utils_, "nCopyChosen", QStringLiteral("Добавить карточку по выбранной"), kRowsTag,
                    [this] { CopyFromChosen(); });
    nCertMarked_ = AddCardsUtility(utils_, "nCertMarked", QStringLiteral("Создать справки по выделенным"), kRowsTag,
                                   [this] { CertificatesForMarked(); });
    // Separators carry a tag of the rows group like the items around them. The offsets tell the
    // entries apart: this one is 2003, and the numbers run up to 2010 for the last utility.
    SetActionTag(utils_->addSeparator(), kRowsTag + 3);
    AddCardsUtility(utils_, "nCheckPassport", QStringLiteral("Проверить формат № паспорта"), kRowsTag + 4, [this] {
        RunCheck(PassportFormatProtocol,
                 QStringLiteral("\"Номер и серия\" паспорта гражданина РФ - ошибок не найдено"));
    });
    AddCardsUtility(
        utils_, "nCheckNegative", QStringLiteral("Проверить наличие отрицательных сумм"), kRowsTag + 5,
        [this] { RunCheck(NegativeIncomeProtocol, QStringLiteral("Отрицательных сумм в доходах не найдено")); });
    AddCardsUtility(utils_, "nCheckIndex", QStringLiteral("Проверить почтовый индекс"), kRowsTag + 6,
                    [this] { RunCheck(PostIndexProtocol, QStringLiteral("Неверных почтовых индексов не найдено")); });
    SetActionTag(utils_->addSeparator(), kRowsTag + 8);
    AddCardsUtility(utils_, "nAddrFromFile", QStringLiteral("Обновить адреса из файла ИФНС "), kRowsTag + 9,
                    [this] { UpdateAddressesFromFile(); });
    AddCardsUtility(utils_, "nSpellKladr", QStringLiteral("Привести наименования в соответствии с КЛАДР"),
                    kRowsTag + 10, [this] { SpellAsClassifier(); });

    btnCert_ = new QAction(QStringLiteral("Создать справку"), this);
    btnCert_->setObjectName(QStringLiteral("BtnCert"));
    btnCert_->setToolTip(QStringLiteral("Создать справку по выбранной карточке"));
    SetActionTag(btnCert_, kRowsTag);
    // The bar shows an image beside every caption: this one too.
    DMBmp().SetItemImage(btnCert_, 5);
    connect(btnCert_, &QAction::triggered, this, [this] { CertificateForCurrent(); });
    const QList<QAction*> bar = ButtonBar()->actions();
    // The button goes in front of the ninth action of the bar. When the bar has fewer, value(8)
    // gives a null pointer and Qt appends the button at the end.
    ButtonBar()->insertAction(bar.value(8), btnCert_);

    nChange_ = MenuBar()->addAction(QStringLiteral("Изменение"));
    nChange_->setObjectName(QStringLiteral("nChange"));
    nChange_->setToolTip(QStringLiteral("Изменение отмеченных..."));
    SetActionTag(nChange_, kRowsTag + 2);
    connect(nChange_, &QAction::triggered, this, [this] { ChangeMarked(); });
}

void TGridCards::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    // An action the base class has refused stays refused; the tests below can take permission away
    // but not give it back.
    if (!enabled)
        return;
    const TCardListHooks& hooks = CardListHooks();
    if (action == btnCert_)
        enabled = bool(hooks.CreateCertificate);
    else if (action == nCertMarked_)
        enabled = bool(hooks.CreateCertificates);
    else if (action == nChange_)
        enabled = bool(hooks.ChangeCards) && IncRights().CanCards(1);
}

bool TGridCards::AskFilter()
{
    // A place the clerk may not edit is preset again each time the filter is asked for, so the
    // dialog shows the place that will really be applied.
    if (!fltPlace_->UsrEdit())
        PresetIncPlace(*fltPlace_);
    return TGridTools::AskFilter();
}

QString TGridCards::GetWhere()
{
    QString where = TGridTools::GetWhere();
    // Each search adds an EXISTS of its own, and with several switched on a card has to satisfy
    // them all, though each time its twin may be a different card. The alias Dub can be used twice
    // because it is known only inside its own subquery.
    if (fltDubl_->IsOn())
        AppendAnd(where, TwinCondition(QStringLiteral("Dub"),
                                       QStringLiteral("Dub.MainCode=Card.MainCode AND Dub.MainSpr=Card.MainSpr")));
    if (fltDublFio_->IsOn())
        AppendAnd(where, TwinCondition(QStringLiteral("Dub"),
                                       QStringLiteral("Dub.iFamily=Card.iFamily AND Dub.iName=Card.iName"
                                                      " AND Dub.iPatronymic=Card.iPatronymic")));
    // Empty insurance numbers are ruled out; otherwise all the cards of a year whose number is an
    // empty string would count as twins of one another.
    if (fltStDubl_->IsOn())
        AppendAnd(where, TwinCondition(QStringLiteral("SDub"),
                                       QStringLiteral("COALESCE(SDub.StNom,'')<>'' AND SDub.StNom=Card.StNom")));
    return where;
}

// The condition on the cards themselves, used both for gathering the figures and for finding the
// card that lends its codes to a new one. Conditions on the figures must stay out of it, because
// the Tmp columns they name are filled from its result.
QString TGridCards::CardWhere()
{
    return GetWhere();
}

// Conditions on the gathered figures, applied when the list is read. With neither filter on the
// text is empty and all the gathered cards are shown.
QString TGridCards::ListWhere()
{
    QString where;
    for (TFltField* own : {static_cast<TFltField*>(fltDiffTax_), static_cast<TFltField*>(fltKl_)})
        if (own->IsOn())
            AppendAnd(where, own->GetSql());
    return where;
}

void TGridCards::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Replaces the statement the base class has prepared, so it has to follow that call. CardWhere
    // is not passed here: the card conditions act through the working table, which
    // BuildCardFigures fills.
    qSelect()->SetSql(CardListSelect(ListWhere(), GetOrderBy()));
}

void TGridCards::SetDataSetActive(bool active)
{
    // After a failure in gathering the figures, further attempts to open are ignored until
    // PrepareOpen clears the flag; the select would otherwise run without its working table and
    // raise a second error. Closing still goes through.
    if (active && figuresFailed_)
        return;
    TGridTools::SetDataSetActive(active);
}

// Clears the failure flag first, since SetDataSetActive would otherwise go on refusing after one
// bad opening. The base class then prepares the query, and only after that are the figures
// gathered and the rows read.
void TGridCards::PrepareOpen()
{
    figuresFailed_ = false;
    TGridTools::PrepareOpen();
    TLwVirtualDatabase* database = qSelect()->Database();
    if (!database)
        return;
    // The figures and the list are read in one transaction: the working
    // table lives only as long as it.
    try {
        PgTransaction transaction(database->Connection());
        TLwQuery aux(qSelect()->DatabaseName());
        // The builder gets the card conditions, whether the wrong address filter is on, and the
        // subdivision's condition, which is an empty string when that field is missing or switched
        // off.
        BuildCardFigures(aux, CardWhere(), fltKl_->IsOn(),
                         fltPodr_ && fltPodr_->IsOn() ? fltPodr_->GetSql() : QString());
        // The list is opened here, before the commit, because the working table is gone
        // afterwards. Moving this line below Commit would leave the select with nothing to read.
        SetDataSetActive(true);
        transaction.Commit();
    } catch (const std::exception& e) {
        // The transaction object has already been destroyed when this runs. The list is closed,
        // and the flag stops the rest of the opening from trying again.
        SetDataSetActive(false);
        figuresFailed_ = true;
        ShowQueryError(e);
    }
}

// A line holds the caption, the field and the width, separated by semicolons. The fields have to
// match what CardListSelect returns: those with a prefix are columns of the card or of the working
// table, those without, such as FIO or RasPN, are names the select gives to its own results.
void TGridCards::GetColumnDefs(QStringList& lines)
{
    // The document kind, the postal address and the twelve digits of a
    // person's tax number are read whole in their columns.
    lines = QStringList{QStringLiteral("№ карточки;Card.CardNum;12"),
                        QStringLiteral("Таб.№;Card.TabNum;10"),
                        QStringLiteral("ФИО;FIO;90"),
                        QStringLiteral("Год;Card.iYear;8"),
                        QStringLiteral("ДатаПриема;Card.BegDate;10"),
                        QStringLiteral("ДатаУвол;Card.EndDate;10"),
                        QStringLiteral("Пол;Card.Sex;2"),
                        QStringLiteral("ДатаРожд;Card.BirthDay;10"),
                        QStringLiteral("Документ;RefName;34"),
                        QStringLiteral("Серия,номер;Card.DocNum;10"),
                        QStringLiteral("Дата выдачи;Card.DocDate;10"),
                        QStringLiteral("Кем выдан;Card.DocDistr;10"),
                        QStringLiteral("Код страны;Card.CntrCode;10"),
                        QStringLiteral("Район;Card.Rajon;10"),
                        QStringLiteral("Улица;Card.Street;10"),
                        QStringLiteral("Индекс;Card.Ind;10"),
                        QStringLiteral("Город;Card.City;10"),
                        QStringLiteral("Дом;Card.BldNum;10"),
                        QStringLiteral("Корпус;Card.KorpNum;10"),
                        QStringLiteral("Код региона;Card.RegCode;10"),
                        QStringLiteral("Нас.пункт;Card.NasPunkt;10"),
                        QStringLiteral("Квартира;Card.AprNum;10"),
                        QStringLiteral("Телефон;Card.Phone;10"),
                        QStringLiteral("Почтовый адрес;Card.PostAddress;40"),
                        QStringLiteral("ИНН;Card.Inn;12"),
                        QStringLiteral("№ страх.св.;Card.StNom;10"),
                        QStringLiteral("Исчислено;Tmp.TaxCalc;12"),
                        QStringLiteral("Удержано;Tmp.Tax;12"),
                        QStringLiteral("Расхождение ПН;RasPN;12"),
                        QStringLiteral("Проверьте;Kla;15"),
                        QStringLiteral("Место;PlcName;20"),
                        QStringLiteral("RUZ;RegName;15")};
}

void TGridCards::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // The formats below need a query; for a data set of another kind the base class's formats are
    // all there is.
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    SetCurrencyDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00;0,00"));
    // The letters are for display only: sex 1 is shown as "М", 2 as "Ж" and anything else as
    // blank, while a caller asking for the stored text still gets the number.
    query->SetOnGetText(QStringLiteral("Sex"), [](const TLwField& field, QString& text, bool displayText) {
        const int sex = field.AsInteger();
        text = !displayText ? field.AsString()
               : sex == 1   ? QStringLiteral("М")
               : sex == 2   ? QStringLiteral("Ж")
                            : QString();
    });
}

std::unique_ptr<TTableRec> TGridCards::CreateDataRecord()
{
    return std::make_unique<TIncCardsRec>();
}

// Fills in a new card before its window opens; other operations pass through unchanged. The code
// is tested after the base call because that call takes it by reference and may alter it.
void TGridCards::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || code != kOpAdd)
        return;
    const TIncMainPars& main = IncMainParams();
    // A field the record does not have is skipped silently, so a misspelt name here shows up only
    // as a missing default.
    const auto set = [rec](const char* name, const QVariant& value) {
        if (TFldRec* field = rec->FindField(QString::fromLatin1(name)))
            field->SetAsVariant(value);
    };
    set("iYear", main.Year);
    set("Place", main.Place);
    set("MainSpr", 3);
    set("Status", 1);
    set("Sex", 1);
    TIncSqlTStrings empty;
    // Without enterprise parameters an empty set stands in and the country is blank. CountryCode
    // keeps the text, while CntrCode takes it as a number, which is 0 for blank or non-numeric
    // text.
    const TSqlTStrings* pars = CurrentEnterprisePars();
    const QString country =
        (pars ? *pars : empty).GetValue(QStringLiteral("Гражданство (код страны) по умолчанию")).trimmed();
    set("CountryCode", country);
    set("CntrCode", country.toInt());
    try {
        TLwQuery query(qSelect()->DatabaseName());
        PgTransaction transaction(query.Database()->Connection());
        // The card with the highest key among those passing the current filter lends its two codes
        // to the new one, so a clerk entering a series of cards need not repeat them. The joins
        // are the list's own, as is the condition.
        const QString where = CardWhere();
        query.SetSql({QStringLiteral("SELECT COALESCE(Card.OtvCode,0),COALESCE(Card.PostOtvCode,0) FROM IncCards Card"),
                      CardListJoins(), where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where,
                      QStringLiteral("ORDER BY Card.CardKey DESC LIMIT 1")});
        RunQuery(&query, true);
        if (!query.Eof()) {
            // A zero, which also stands for NULL here, is not copied, and the record keeps what it
            // had.
            if (const int otv = query.Field(0).AsInteger(); otv != 0)
                set("OtvCode", otv);
            if (const int post = query.Field(1).AsInteger(); post != 0)
                set("PostOtvCode", post);
        }
        // The same query object is used again to find the next number, so its rows are closed
        // first.
        query.Close();
        // The number shown is a proposal: the card takes the next free one
        // when another user's new card took it first.
        set("CardNum", NextCardNum(query, main.Year));
        transaction.Commit();
    } catch (const std::exception& e) {
        // The error is reported but the addition is not called off: the defaults set before the
        // failure remain, and the card may open without a proposed number.
        ShowQueryError(e);
    }
}

bool TGridCards::RunCard(int code, QDialog* card)
{
    // The card runs as the program's other modal windows do.
    if (card && !CardsNonModal)
        return RunModal(*card) == QDialog::Accepted;
    return TGridTools::RunCard(code, card);
}

// The year of the row the clerk stands on, which can differ from the working year once the year
// filter is off. The working year is used when the list is closed or empty.
int TGridCards::CurrentYear() const
{
    const TLwDataSet* rows = GetDataSet();
    if (rows && rows->Active() && rows->CurrentRow() >= 0)
        return rows->RowValue(rows->CurrentRow(), rows->FieldIndex(QStringLiteral("iYear"))).toInt();
    return IncMainParams().Year;
}

QList<int> TGridCards::AllKeys() const
{
    return AllRowKeys(*this, QStringLiteral("CardKey"));
}

QList<int> TGridCards::MarkedKeys() const
{
    return MarkedRowKeys(*this, QStringLiteral("CardKey"));
}

void TGridCards::ReopenOn(const QVariant& key)
{
    // The key has to be set before reopening, because it is the one the list looks for after it
    // has read its rows.
    SetKeyValue(key);
    Reopen();
}

void TGridCards::CopyFromLastYear()
{
    const TIncMainPars& main = IncMainParams();
    // The list is read again only when the copying reports success, and the clerk stays on the row
    // he was on.
    if (CopyCardsFromLastYear(main.Place, main.Year))
        ReopenOn(ReadKeyFromDataSet());
}

void TGridCards::CopyFromChosen()
{
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->CurrentRow() < 0)
        return;
    const int row = rows->CurrentRow();
    const auto value = [rows, row](const char* name) {
        return rows->RowValue(row, rows->FieldIndex(QString::fromLatin1(name)));
    };
    const TIncMainPars& main = IncMainParams();
    // Both years are passed: the working year, in which the card is made, and the year of the
    // chosen row it is copied from. The result is the new card's key, on which the list is
    // reopened, or 0 when none was made.
    const int made =
        CopyCardFromEarlierYear(value("CardKey").toInt(), value("MainCode").toInt(), value("MainSpr").toInt(),
                                value("FIO").toString().trimmed(), main.Place, main.Year, value("iYear").toInt());
    if (made != 0)
        ReopenOn(made);
}

// Runs one check over all the rows of the list, whether marked or not, and shows either its
// protocol or the message that nothing was found. The window is disabled meanwhile, and the row
// that was current is located again at the end.
void TGridCards::RunCheck(const std::function<QStringList(const QList<int>&)>& check, const QString& nothingFound)
{
    const QVariant current = ReadKeyFromDataSet();
    QStringList lines;
    // Tells a failed check from one that found nothing. Both leave the lines empty, and without
    // the flag a database error would be followed by the message that all is well.
    bool done = false;
    setEnabled(false);
    try {
        lines = check(AllKeys());
        done = true;
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    setEnabled(true);
    SetKeyValue(current);
    LocateKey();
    if (!done)
        return;
    if (lines.isEmpty())
        ShowMessage(nothingFound);
    else
        ShowProtocol(lines);
}

void TGridCards::SpellAsClassifier()
{
    // Takes in the rows the present filter lets through, so narrowing the list first limits which
    // addresses are rewritten.
    const QList<int> keys = AllKeys();
    int changed = 0;
    try {
        changed = SpellAddressesAsClassifier(keys);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    ShowMessage(QStringLiteral("Обновлено ") + QString::number(changed) + QStringLiteral(" записей"));
    ReopenOn(ReadKeyFromDataSet());
}

void TGridCards::UpdateAddressesFromFile()
{
    const QString path =
        Dialogs().OpenFileName(QStringLiteral("Выбор файла ИФНС"), QString(), QStringLiteral("Файлы XML (*.xml)"));
    if (path.isEmpty())
        return;
    QStringList changed;
    try {
        // Reading the file and updating the cards share one handler, so an unreadable file also
        // ends here and the list is not reopened. The result names the persons whose address was
        // changed, one protocol line for each.
        changed = UpdateAddressesFromTaxOffice(AllKeys(), ReadTaxOfficeRecipients(path));
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    if (changed.isEmpty()) {
        ShowMessage(QStringLiteral("Изменения не найдены"));
        return;
    }
    QStringList lines;
    for (const QString& person : changed)
        lines << QStringLiteral("г-н(ка) ") + person + QStringLiteral(" - изменения найдены");
    lines << QStringLiteral("Обновление закончено");
    ShowProtocol(lines);
    ReopenOn(ReadKeyFromDataSet());
}

void TGridCards::CertificateForCurrent()
{
    if (!CardListHooks().CreateCertificate || !HasRows())
        return;
    // The key of the row the clerk stands on (GetKeyValue is only the key
    // waiting to be located after the next opening).
    CardListHooks().CreateCertificate(ReadKeyFromDataSet().toInt(), CurrentYear());
}

void TGridCards::CertificatesForMarked()
{
    const QList<int> keys = MarkedKeys();
    if (!CardListHooks().CreateCertificates)
        return;
    if (keys.isEmpty()) {
        ShowMessage(NothingMarkedMessage(QStringLiteral("карточек")));
        return;
    }
    setEnabled(false);
    // One year goes with the whole batch, that of the current row, whichever cards are marked.
    CardListHooks().CreateCertificates(keys, CurrentYear());
    setEnabled(true);
}

void TGridCards::ChangeMarked()
{
    // With nothing marked the change is the current card's.
    QList<int> keys = MarkedKeys();
    if (keys.isEmpty())
        keys = CurrentRowKeys(*this, QStringLiteral("CardKey"));
    if (keys.isEmpty() || !CardListHooks().ChangeCards)
        return;
    // The marks are cleared and the list read again only when the change reports success; after a
    // refusal they stay, so the clerk can try again on the same cards.
    if (CardListHooks().ChangeCards(keys)) {
        Grid()->ClearMarks();
        ReopenOn(ReadKeyFromDataSet());
    }
}

void ShowCardsList(QWidget* mainForm)
{
    // Brings an already open list to the front instead of making a second. IsChild tells a list
    // opened by this function from a card grid created for another purpose under the main window,
    // which is passed over.
    for (TGridCards* open : mainForm->findChildren<TGridCards*>())
        if (open->IsChild) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridCards(mainForm);
    list->IsChild = true;
    // The window deletes itself when closed, so the search above will not find a closed list and
    // the next call makes a new one.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}
