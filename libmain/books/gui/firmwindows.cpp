/*
 * Shows the legal entities as a filtered list with maintenance commands, and edits one of them on
 * a card with tabs; both adapt to the columns the book's table has. In the list, SetRef notes the
 * optional columns, and the select, join, filter and colouring code relies on those flags, so the
 * book must be set first. The card's constructor only builds the editors and notes them in
 * controls_; SetupControls later binds them to the record and hides those without a column. Bank
 * details chosen or found by code are written to the record first, and the editors are then
 * rebound to show them.
 */
#include "libmain/books/gui/firmwindows.h"

#include "libmain/books/addressrefs.h"
#include "libmain/books/bankrefs.h"
#include "libmain/books/firmbank.h"
#include "libmain/books/firmref.h"
#include "libmain/books/gui/formchgbank.h"
#include "libmain/books/gui/formcorrectfirm.h"
#include "libmain/books/gui/refpopup.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/formcorrectref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace {

// Text columns the list shows, filters and selects, each where the table
// has it.
struct FirmColumn {
    const char* column;
    const char* title;
};
// GetColumnDefs hands the columns over in this order.
constexpr FirmColumn kListColumns[] = {{"INN", "ИНН"},       {"KPP", "КПП"},       {"City", "Город"},
                                       {"NameBank", "Банк"}, {"MFO", "БИК"},       {"Account", "Расч.счет"},
                                       {"ecode", "Тип"},     {"Address", "Адрес"}, {"OFKCode", "ОФК"}};

// Books the card looks up, by their numbers.
TCustomRef* BookOf(TCustomRef* book, int number)
{
    // Null for a missing book, or for one that stands in no list, so callers test only the result.
    return book && book->List() ? book->List()->RefByNumber(number) : nullptr;
}

} // namespace

// --- the list ---

TGridFirm::TGridFirm(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridFirm"));
    UseStandardOrder = true;
    nUtils_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    nUtils_->setObjectName(QStringLiteral("NUtils"));
    // The order of these pairs is relied on below and in UpdateMenus, which address the items by
    // index: 0 is the consolidation, 4 the purge of selected firms, 5 the change of bank. An item
    // put in the middle shifts the rest and needs the indexes changed in both places.
    for (const auto& [name, caption] :
         {std::pair{"NMerge", "Сведение справочника"}, std::pair{"NToFlat", "Переброска в физ.лица"},
          std::pair{"NCheckUse", "Проверка на используемость"}, std::pair{"NClearUnused", "Очистка неиспользуемых"},
          std::pair{"NClearSelected", "Очистка выбранных"}, std::pair{"NChgBank", "Замена банка"}}) {
        QAction* item = nUtils_->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        // The items stay disabled until UpdateMenus has checked the rights and the tables.
        item->setEnabled(false);
    }
    nUtils_->actions().at(4)->setVisible(false);
    connect(nUtils_->actions().at(0), &QAction::triggered, this, [this] { MergeSelected(); });
    connect(nUtils_->actions().at(1), &QAction::triggered, this, [this] { TransferToIndividuals(); });
    connect(nUtils_->actions().at(2), &QAction::triggered, this, [this] { CheckUsage(); });
    connect(nUtils_->actions().at(3), &QAction::triggered, this, [this] { CleanupUnused(); });
    connect(nUtils_->actions().at(4), &QAction::triggered, this, [this] { CleanupSelected(); });
    connect(nUtils_->actions().at(5), &QAction::triggered, this, [this] { ChangeBank(); });
    Grid()->OnRowColor = [this](int row, QColor& colour) { colour = RowTextColor(row); };
}

bool TGridFirm::Has(const QString& column) const
{
    // False until a book with a record is set, so it can be asked at any time.
    return Book() && Book()->Rec && Book()->Rec->FindField(column);
}

void TGridFirm::SetRef(TCustomRef* book)
{
    // The choice list a consolidation window opens for adding candidates
    // offers no consolidation of its own.
    if (book && TFormCorrectRef::IsOpenFor(*book))
        nUtils_->menuAction()->setVisible(false);
    // These flags are set before the base class takes the book, so that any override it calls on
    // the way finds them ready.
    HasRgnCode = book && book->Rec && book->Rec->FindField(QStringLiteral("RgnCode"));
    HasOldCode = book && book->Rec && book->Rec->FindField(QStringLiteral("OldCode"));
    linkTables_ = book && ConsolidationTablesExist(book->GetDatabaseName());
    TGridSpr::SetRef(book);
}

TTableRec* TGridFirm::GetListRecord()
{
    // The list owns the record and replaces it on each call, so a pointer kept from an earlier
    // call must not be used after the next one.
    listRec_.reset(GetRef()->CreateRec());
    return listRec_.get();
}

void TGridFirm::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    for (const FirmColumn& c : kListColumns)
        AddBookColumn(lines, QLatin1String(c.column), 0, true, QString::fromUtf8(c.title));
    // RgnName is not a column of the table but the alias FirmSelectColumns gives to the joined
    // district's name; the two must be spelt alike.
    if (HasRgnCode)
        lines.append(QStringLiteral("Район;RgnName;30"));
    AddBookColumn(lines, QStringLiteral("SubAccount"), 0, true, QStringLiteral("Лиц.счет"));
}

QString TGridFirm::GetSelectSql()
{
    // The added text begins with a comma where it is not empty, so it can follow the base select
    // list directly.
    return TGridSpr::GetSelectSql() + FirmSelectColumns(*GetRef(), true);
}

QString FirmSelectColumns(const TCustomRef& book, bool withAddress)
{
    // Each column is selected only if the table has it, as naming a missing one would fail the
    // whole query. With the prefix "f." and a table that has just City and INN of these, the
    // result is ",f.City,f.INN".
    const auto has = [&book](const char* column) { return book.Rec && book.Rec->FindField(QLatin1String(column)); };
    const QString p = book.AliasPrefix();
    QString select;
    // Without withAddress, Address and OFKCode are left out even where the table has them.
    for (const char* column : {"City", "NameBank", "MFO", "Account", "ecode", "INN", "KPP", "Address", "OFKCode"})
        if (has(column) && (withAddress || (qstrcmp(column, "Address") != 0 && qstrcmp(column, "OFKCode") != 0)))
            select += u',' + p + QLatin1String(column);
    // This needs a table joined under the alias Rgn. The list adds that join in DoSelectGroup; any
    // other query built with this text must supply its own.
    if (has("RgnCode"))
        select += QStringLiteral(",Rgn.Name RgnName");
    for (const char* column : {"SubAccount", "OldCode", "GuidID"})
        if (has(column))
            select += u',' + p + QLatin1String(column);
    return select;
}

void TGridFirm::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    // A left join, so that firms without a district, or with a code not in the reference, stay in
    // the list.
    if (HasRgnCode)
        sql.append(SqlLeftJoin(QStringLiteral("reference Rgn"),
                               QStringLiteral("Rgn.code=") + GetRef()->AliasPrefix() + "RgnCode"));
}

void TGridFirm::CheckEmptyFilter()
{
    // Must be read before the base call, which may add fields of its own. The firm fields are thus
    // added once, when the filter is first built, and not again on later calls.
    const bool empty = GetFilter()->Count() == 0;
    TGridSpr::CheckEmptyFilter();
    if (!empty)
        return;
    TDBFlt* filter = GetFilter();
    const QString p = GetRef()->AliasPrefix();
    // Firms are looked for by name first.
    int position = filter->Count();
    // With a name field the name takes place 0 and the bank's name place 1. Without one, position
    // keeps the count, so the bank's name goes to the end.
    if (NameField()) {
        NameField()->SetIndex(0);
        position = 1;
    }
    // Adds a text field only where the table has the column; a negative place means after the
    // fields already there.
    auto text = [&](const char* column, const QString& title, const char* ident, TFltStrOptions options, int at = -1) {
        if (Has(QLatin1String(column)))
            AddFltString(filter, nullptr, at < 0 ? filter->Count() : at, options, p + QLatin1String(column), QString(),
                         title, QLatin1String(ident));
    };
    const TFltStrOptions fromStart = TFltStrOptions(fsoUpCase | fsoSubLStr);
    const TFltStrOptions anywhere = TFltStrOptions(fsoUpCase | fsoSubMStr);
    text("NameBank", QStringLiteral("Наименование банка"), "FltNameBank", fromStart, position);
    text("INN", QStringLiteral("ИНН"), "FltINN", fromStart);
    text("City", QStringLiteral("Город"), "FltCity", anywhere);
    text("Account", QStringLiteral("Расч.счет"), "FltAccount", anywhere);
    text("SubAccount", QStringLiteral("Лиц.счет"), "FltSubAccount", anywhere);
    text("ecode", QStringLiteral("Тип"), "Fltecode", anywhere);
    text("Address", QStringLiteral("Адрес"), "FltAddress", anywhere);
    if (HasRgnCode)
        AddFltSelect(filter, nullptr, filter->Count(), QString(), false, kDistrictRefNumber,
                     p + QStringLiteral("RgnCode"), QString(), QStringLiteral("Район"), QStringLiteral("FltRgnCode"));
    if (HasOldCode) {
        auto* imported = new TFltExist(filter);
        imported->IsNull = true;
        PlaceFltField(imported, filter, nullptr, p + QStringLiteral("OldCode"), QString(),
                      QStringLiteral("Импортированные"), QStringLiteral("FltImported"), filter->Count());
    }
    if (BankTableExists()) {
        fltBank_ = AddFltSelect(filter, nullptr, filter->Count(), QString(), false, kBankRefNumber,
                                QStringLiteral("ID"), QString(), QStringLiteral("Банк"), QStringLiteral("FltBank"));
        // The filter holds a bank's code while the firm's row keeps the bank's name, so the field
        // must not write its own condition. GetWhere translates the code into a name.
        if (fltBank_)
            fltBank_->ToSQL = false;
    }
}

QString TGridFirm::GetWhere()
{
    QString where = TGridSpr::GetWhere();
    if (cleanupMode_) {
        // The leading NULL matches no row but keeps the brackets from being empty, which would be
        // a syntax error in many SQL dialects. Codes 5 and 9 give IN (NULL,5,9); no codes give IN
        // (NULL), which selects nothing.
        QStringList codes{QStringLiteral("NULL")};
        for (int code : cleanupCodes_)
            codes.append(SqlInt(code));
        const QString cond = GetRef()->AliasPrefix() + GetRef()->ColumnName(QStringLiteral("code"))
                             + QStringLiteral(" IN (") + codes.join(u',') + u')';
        where = where.isEmpty() ? cond : where + QStringLiteral(" AND ") + cond;
    }
    if (!fltBank_ || !fltBank_->IsOn() || !Has(QStringLiteral("NameBank")))
        return where;
    TCustomRef* banks = BookOf(GetRef(), kBankRefNumber);
    // LocateCode also makes the chosen bank the current record of the bank book, and GetValue
    // below reads the name from it. If the bank cannot be located, the condition is left out.
    if (!banks || !banks->LocateCode(fltBank_->SelectedCode()))
        return where;
    // The whole name is compared, so a firm whose bank is spelt differently from the bank book is
    // not found by this filter.
    const QString cond = GetRef()->AliasPrefix() + QStringLiteral("NameBank=")
                         + SqlStr(banks->GetValue(QStringLiteral("name")).toString());
    return where.isEmpty() ? cond : where + QStringLiteral(" AND ") + cond;
}

void TGridFirm::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    // Changing, deleting and viewing work on an existing firm, whose identifiers must stay as they
    // are.
    if (!rec || code == kOpChange || code == kOpDelete || code == kOpView)
        return;
    // For the other operations the record may be filled from another firm. Its GuidID and OldCode
    // are cleared so that two firms do not share them; a zero OldCode also keeps the new row from
    // being coloured as imported.
    if (TFldRec* guid = rec->FindField(QStringLiteral("GuidID")))
        guid->SetEmpty();
    if (TFldRec* old = rec->FindField(QStringLiteral("OldCode")))
        old->SetAsInteger(0);
}

void TGridFirm::AfterCard(bool result, int code)
{
    TGridSpr::AfterCard(result, code);
    // Goes on only after a confirmed change, and only where the workstation has a current firm.
    if (!result || code != kOpChange || CurFirmCode() == 0)
        return;
    TLwDataSet* data = GetDataSet();
    const int index = data ? data->FieldIndex(GetRef()->ColumnName(QStringLiteral("code"))) : -1;
    // The row under the cursor is compared with the workstation's own firm. Only when that firm
    // was edited are its new details applied; a change to another firm has no effect here.
    if (index >= 0 && data->CurrentRow() >= 0 && data->RowValue(data->CurrentRow(), index).toInt() == CurFirmCode())
        ApplyFirmToWorkstation(CurFirmCode());
}

void TGridFirm::UpdateMenus()
{
    // Runs first, because the state of the view and change actions is read below.
    TGridSpr::UpdateMenus();
    const QList<QAction*> items = nUtils_->actions();
    QAction* view = FindActionByOperation(kOpView);
    QAction* change = FindActionByOperation(kOpChange);
    // A hidden menu counts as disabled too, which covers the choice list opened from a
    // consolidation window, where SetRef hides it.
    const bool maintenance = view && view->isEnabled() && nUtils_->menuAction()->isVisible() && linkTables_;
    for (int i : {0, 1, 2, 3, 4})
        items[i]->setEnabled(maintenance);
    // In cleanup mode the list already holds only the firms found, so the two checking commands
    // give way to the purge of the selected ones.
    items[2]->setVisible(!cleanupMode_);
    items[3]->setVisible(!cleanupMode_);
    items[4]->setVisible(cleanupMode_);
    // The change of bank follows the right to change firms and does not need the link tables,
    // unlike the items above.
    items[5]->setEnabled(change && change->isEnabled() && Has(QStringLiteral("NameBank")));
}

QList<int> TGridFirm::MarkedCodes() const
{
    return MarkedRefCodes(*this);
}

void TGridFirm::RefreshAfterUtility()
{
    // The key is taken from the data set before Reopen replaces its rows, so the order of the two
    // calls matters.
    SyncKeyFromDataSet();
    Reopen();
}

void TGridFirm::MergeSelected()
{
    const QList<int> codes = MarkedCodes();
    TFormCorrectFirm window(this);
    // An empty list of codes is passed on to the window too, whereas ChangeBank returns at once
    // without marked firms.
    if (window.Run(GetRef(), codes))
        RefreshAfterUtility();
}

void TGridFirm::ChangeBank()
{
    const QList<int> codes = MarkedCodes();
    if (codes.isEmpty())
        return;
    TFormChgBank dialog(this);
    dialog.OpenWith(kOpChange, dialog.DialogRec());
    dialog.SetCodes(GetRef()->GetDatabaseName(), codes);
    // The firms are reread only if the dialog was accepted; after a cancel the rows and the cursor
    // stay as they are.
    if (RunModal(dialog) == QDialog::Accepted)
        RefreshAfterUtility();
}

QColor TGridFirm::RowTextColor(int row) const
{
    TLwDataSet* data = GetDataSet();
    const int index = HasOldCode && data ? data->FieldIndex(QStringLiteral("OldCode")) : -1;
    // The index is -1 when there is no data set, so the first test also guards the uses of data
    // after it. An empty OldCode reads as 0 and gets no colour of its own; a value such as 17
    // gives dark green.
    if (index < 0 || row < 0 || row >= data->RowCount() || data->RowValue(row, index).toInt() == 0)
        return QColor();
    return QColor(0, 128, 0);
}

// --- the card ---

TFormFrm::TFormFrm(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormFrm"));
    auto* body = qobject_cast<QBoxLayout*>(Body()->layout());
    // The place after the name editor. Each block below is inserted at this place and moves it on
    // by one, so the blocks appear in the order they are written here.
    int at = body->indexOf(PName()) + 1;

    auto* names = new QWidget(Body());
    names->setObjectName(QStringLiteral("PFullName"));
    // The grid must exist before the first AddEdit or AddLookup on this widget, since both cast
    // the parent's layout to QGridLayout without checking it.
    auto* namesGrid = new QGridLayout(names);
    namesGrid->setContentsMargins(0, 0, 0, 0);
    AddEdit(names, 0, 0, "EFullName", QStringLiteral("Полное назв."), QStringLiteral("FullName"));
    AddEdit(names, 1, 0, "EShortName", QStringLiteral("Подразделение"), QStringLiteral("ShortName"));
    body->insertWidget(at++, names);

    pCor_ = new QWidget(Body());
    pCor_->setObjectName(QStringLiteral("pCor"));
    auto* cor = new QGridLayout(pCor_);
    cor->setContentsMargins(0, 0, 0, 0);
    AddEdit(pCor_, 0, 0, "eFIO", QStringLiteral("Руководитель"), QStringLiteral("FIO"));
    eAddress_ = AddEdit(pCor_, 1, 0, "eAddress", QStringLiteral("Адрес"), QStringLiteral("address"));
    AddEdit(pCor_, 2, 0, "EFAddress", QStringLiteral("Факт. Адрес"), QStringLiteral("FAddress"));
    AddLookup(pCor_, 3, "eRgnCode", QStringLiteral("Район"), QStringLiteral("RgnCode"));
    AddEdit(pCor_, 4, 0, "ePrim", QStringLiteral("Примечание"), QStringLiteral("Prim"));
    AddEdit(pCor_, 5, 0, "ePhone", QStringLiteral("Телефон"), QStringLiteral("Phone"));
    AddEdit(pCor_, 5, 2, "eCode", QStringLiteral("Тип"), QStringLiteral("eCode"));
    auto* kindLabel = new QLabel(QStringLiteral("Тип"), pCor_);
    kindLabel->setObjectName(QStringLiteral("LKind"));
    eKind_ = new TFldComboBox(pCor_);
    eKind_->setObjectName(QStringLiteral("EKind"));
    eKind_->SetFieldName(QStringLiteral("Kind"));
    eKind_->SetIsNumeric(true);
    // Each choice is the name shown, a semicolon and the number stored in Kind. UpdateKindControls
    // tests for the number 2, so the numbers must not be reassigned.
    eKind_->SetChoiceList({FirmKindName(0) + QStringLiteral(";0"), FirmKindName(1) + QStringLiteral(";1"),
                           FirmKindName(2) + QStringLiteral(";2")});
    eKind_->setMaxVisibleItems(3);
    kindLabel->setBuddy(eKind_);
    lKind_ = kindLabel;
    cor->addWidget(kindLabel, 6, 0);
    cor->addWidget(eKind_, 6, 1);
    // This box is not made by AddEdit, so it is entered by hand; otherwise SetupControls would
    // neither bind it nor hide it where the table has no Kind.
    controls_.append({kindLabel, eKind_, QStringLiteral("Kind")});
    AddEdit(pCor_, 7, 0, "eInn", QStringLiteral("ИНН"), QStringLiteral("Inn"));
    AddEdit(pCor_, 7, 2, "eKPP", QStringLiteral("КПП"), QStringLiteral("KPP"));
    // The type and the registration reason code are entered in upper case.
    for (const char* upper : {"eCode", "eKPP"}) {
        auto* edit = pCor_->findChild<QLineEdit*>(QLatin1String(upper));
        // textEdited comes from the user's typing and not from setText, so the handler does not
        // call itself. setText moves the cursor to the end, hence the saved position: typing b
        // between A and C gives ABC with the cursor still after the B.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            if (text != text.toUpper()) {
                const int pos = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(pos);
            }
        });
    }
    body->insertWidget(at++, pCor_);
    connect(eKind_, &QComboBox::currentIndexChanged, this, [this] { UpdateKindControls(); });

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    // Made without a parent; addTab below hands it over to the tab widget, which then deletes it.
    auto* recv = new QWidget;
    recv->setObjectName(QStringLiteral("TabRecv"));
    auto* recvGrid = new QGridLayout(recv);
    AddEdit(recv, 0, 0, "eCountry", QStringLiteral("Страна"), QStringLiteral("Country"));
    AddEdit(recv, 0, 2, "eCity", QStringLiteral("Город"), QStringLiteral("City"));
    // The bank details sit on a panel of their own so that UpdateKindControls can hide them at one
    // stroke while the country and city above stay visible.
    pRecv_ = new QWidget(recv);
    pRecv_->setObjectName(QStringLiteral("PRecv"));
    auto* bank = new QGridLayout(pRecv_);
    bank->setContentsMargins(0, 0, 0, 0);
    eNameBank_ = AddEdit(pRecv_, 0, 0, "eNameBank", QStringLiteral("Банк"), QStringLiteral("NameBank"));
    AddEdit(pRecv_, 1, 0, "eAccount", QStringLiteral("Р/с"), QStringLiteral("Account"));
    eMFO_ = AddEdit(pRecv_, 1, 2, "eMFO", QStringLiteral("БИК"), QStringLiteral("MFO"));
    AddEdit(pRecv_, 2, 0, "eKabank", QStringLiteral("К/с"), QStringLiteral("Kabank"));
    AddEdit(pRecv_, 2, 2, "ESubAccount", QStringLiteral("Лиц.счет"), QStringLiteral("SubAccount"));
    AddEdit(pRecv_, 3, 0, "eOKONH", QStringLiteral("ОКОНХ"), QStringLiteral("OKONH"));
    AddEdit(pRecv_, 3, 2, "eOKPO", QStringLiteral("ОКПО"), QStringLiteral("OKPO"));
    AddEdit(pRecv_, 4, 0, "eBranchBank", QStringLiteral("Филиал"), QStringLiteral("BranchBank"));
    TRefFieldEdit* manager =
        AddEdit(pRecv_, 5, 0, "eBankManager", QStringLiteral("Управляющий"), QStringLiteral("BankManager"));
    manager->setToolTip(QStringLiteral("Управляющий банка в дательном падеже"));
    AddLookup(pRecv_, 6, "EOFKCode", QStringLiteral("ОФК"), QStringLiteral("OFKCode"));
    AddLookup(pRecv_, 7, "EBPCode", QStringLiteral("Бюджетопол."), QStringLiteral("BPCode"));
    AddEdit(pRecv_, 8, 0, "EOkato", QStringLiteral("ОКАТО"), QStringLiteral("Okato"));
    AddEdit(pRecv_, 8, 2, "EOKTMO", QStringLiteral("ОКТМО"), QStringLiteral("OKTMO"));
    // Spans four grid columns, the width of two pairs of label and editor.
    recvGrid->addWidget(pRecv_, 1, 0, 1, 4);
    pages_->addTab(recv, QStringLiteral("Реквизиты"));

    auto* more = new QWidget;
    more->setObjectName(QStringLiteral("TabMore"));
    new QGridLayout(more);
    AddEdit(more, 0, 0, "el_id", QStringLiteral("Номер лицензии"), QStringLiteral("l_id"));
    AddEdit(more, 0, 2, "el_date", QStringLiteral("Дата выдачи"), QStringLiteral("l_date"));
    AddEdit(more, 1, 0, "eLicense", QStringLiteral("Основание деятельности"), QStringLiteral("License"));
    AddEdit(more, 2, 0, "eFIO_R", QStringLiteral("ФИО руководителя (род.падеж)"), QStringLiteral("FIO_R"));
    AddEdit(more, 3, 0, "ePost", QStringLiteral("Должность (им.падеж)"), QStringLiteral("Post"));
    AddEdit(more, 4, 0, "ePost_r", QStringLiteral("Должность (род.падеж)"), QStringLiteral("Post_r"));
    AddEdit(more, 5, 0, "ePrimBuh", QStringLiteral("Примечание бухгалтерии"), QStringLiteral("PrimBuh"));
    AddEdit(more, 6, 0, "EBuhDol", QStringLiteral("Должность главбуха"), QStringLiteral("BuhDol"));
    AddEdit(more, 7, 0, "EBuhFIO", QStringLiteral("ФИО главбуха"), QStringLiteral("BuhFIO"));
    AddEdit(more, 8, 0, "EKasFIO", QStringLiteral("ФИО кассира"), QStringLiteral("KasFIO"));
    pages_->addTab(more, QStringLiteral("Дополнительно"));

    auto* cor2 = new QWidget;
    cor2->setObjectName(QStringLiteral("TabCorFirm"));
    new QGridLayout(cor2);
    eCorFirm_ = AddLookup(cor2, 0, "ECorFirm", QStringLiteral("Юр.лицо"), QStringLiteral("CorFirm"));
    {
        auto* grid = static_cast<QGridLayout*>(cor2->layout());
        int row = 1;
        for (const auto& [column, caption] :
             {std::pair{"NameBank", "Банк"}, std::pair{"Account", "Р/с"}, std::pair{"MFO", "БИК"},
              std::pair{"Kabank", "К/с"}, std::pair{"OKONH", "ОКОНХ"}, std::pair{"OKPO", "ОКПО"},
              std::pair{"Country", "Страна"}, std::pair{"City", "Город"}, std::pair{"BranchBank", "Филиал"},
              std::pair{"BankManager", "Управляющий"}}) {
            // These are plain edits left out of controls_, so they are not bound to the record and
            // cannot change it. ShowCorFirmRequisites fills them from the other firm's row.
            auto* copy = new QLineEdit(cor2);
            copy->setObjectName(QStringLiteral("eCor") + QLatin1String(column));
            copy->setReadOnly(true);
            // The Tab key passes these fields by, yet a click still lets the user select and copy
            // the text.
            copy->setFocusPolicy(Qt::ClickFocus);
            grid->addWidget(new QLabel(QString::fromUtf8(caption), cor2), row, 0);
            grid->addWidget(copy, row++, 1, 1, 3);
            corRequisites_.append({QLatin1String(column), copy});
        }
        // After the ten copies row is 11; the empty row there takes the spare height and keeps the
        // fields together at the top.
        grid->setRowStretch(row, 1);
    }
    // The copies follow the look-up: each time it shows a value, the details of that firm are read
    // again.
    eCorFirm_->OnDisplayValue = [this](QObject*) { ShowCorFirmRequisites(); };
    // This must stay the third tab, as SetupControls shows, hides and opens it by index 2.
    pages_->addTab(cor2, QStringLiteral("Через кого"));
    body->insertWidget(at++, pages_, 1);

    eMFO_->OnExit = [this] {
        // Leaving the field unchanged starts no search. A changed value has to be committed first,
        // because FindBankByMfo reads the code from the record and not from the editor.
        if (eMFO_->text() != shownMfo_ && eMFO_->Commit()) {
            shownMfo_ = eMFO_->text();
            FindBankByMfo();
        }
    };
    // SetupControls finds this button as the first action of the editor, so no other action may be
    // added before it.
    QAction* choose =
        eNameBank_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    choose->setObjectName(QStringLiteral("BtnChooseBank"));
    connect(choose, &QAction::triggered, this, [this] { ChooseBank(); });
    resize(640, 560);
}

TRefFieldEdit* TFormFrm::AddEdit(QWidget* parent, int row, int column, const char* name, const QString& caption,
                                 const QString& field)
{
    // The parent must already have a QGridLayout. The label takes the given column and the editor
    // the next one, so columns 0 and 2 put two pairs side by side in a row.
    auto* grid = static_cast<QGridLayout*>(parent->layout());
    auto* label = new QLabel(caption, parent);
    // The first letter of the editor's name is replaced: eInn gets the label LInn.
    label->setObjectName(QStringLiteral("L") + QLatin1String(name).mid(1));
    auto* edit = new TRefFieldEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->FieldName = field;
    edit->Required = false;
    label->setBuddy(edit);
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row, column + 1);
    // The entry is what makes SetupControls bind the editor and show it only where the table has
    // the field.
    controls_.append({label, edit, field});
    return edit;
}

TLwFldRefLookup* TFormFrm::AddLookup(QWidget* parent, int row, const char* name, const QString& caption,
                                     const QString& field)
{
    auto* grid = static_cast<QGridLayout*>(parent->layout());
    auto* label = new QLabel(caption, parent);
    auto* lookup = new TLwFldRefLookup(parent);
    lookup->setObjectName(QLatin1String(name));
    lookup->SetFieldName(field);
    lookup->SetLabelControl(label);
    auto* display = new QLabel(parent);
    // SetupControls finds this label by the editor's name with "Name" added, for example
    // eRgnCodeName, and hides it along with the editor. The suffix must be the same in both
    // places.
    display->setObjectName(QLatin1String(name) + QStringLiteral("Name"));
    lookup->SetDisplayControl(display);
    grid->addWidget(label, row, 0);
    grid->addWidget(lookup, row, 1);
    grid->addWidget(display, row, 2, 1, 2);
    controls_.append({label, lookup, field});
    // Kept apart from controls_ as well, for BindLookups, which gives each look-up its book.
    lookups_.append(lookup);
    return lookup;
}

void TFormFrm::ShowCorFirmRequisites()
{
    QStringList columns;
    for (const auto& [column, copy] : corRequisites_) {
        // The copies are emptied before any of the returns below, so the details of a firm chosen
        // earlier do not remain when the key is blank or the row is not found.
        copy->clear();
        if (HasColumn(column))
            columns.append(column);
    }
    // A zero code counts as no firm, the same as a blank key.
    const QVariant key = eCorFirm_->KeyValue();
    if (columns.isEmpty() || VarIsBlank(key) || key.toInt() == 0 || !GetRec() || !Book)
        return;
    TLwQuery query(Book->GetDatabaseName());
    TQueryCloser closer(query);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ") + columns.join(u','), QStringLiteral("FROM ") + GetRec()->TableName(),
                   QStringLiteral("WHERE ") + GetRec()->PrimaryFields() + u'=' + SqlInt(key.toInt())});
    if (query.Eof())
        return;
    for (const auto& [column, copy] : corRequisites_)
        if (const qsizetype at = columns.indexOf(column); at >= 0)
            copy->setText(query.ValueAt(int(at)).toString().trimmed());
}

bool TFormFrm::HasColumn(const QString& column) const
{
    // False while the card has no record, so code that runs after it has returned true may use the
    // record without a further check.
    return GetRec() && GetRec()->FindField(column);
}

void TFormFrm::BindLookups()
{
    struct Bound {
        const char* field;
        int number;
    };
    // A look-up finds its book by its field name, whatever the case of the letters. CorFirm points
    // back to the firms' own book, as the other party is a firm too. If the list lacks the book,
    // the look-up is left as it was.
    for (TLwFldRefLookup* lookup : lookups_) {
        const QString field = lookup->FieldName();
        int number = 0;
        for (const Bound& b : {Bound{"RgnCode", kDistrictRefNumber}, Bound{"OFKCode", kOfkRefNumber},
                               Bound{"BPCode", kBudRecRefNumber}, Bound{"CorFirm", kFirmRefNumber}})
            if (field.compare(QLatin1String(b.field), Qt::CaseInsensitive) == 0)
                number = b.number;
        if (TCustomRef* book = BookOf(Book, number))
            lookup->SetRef(book);
    }
}

void TFormFrm::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    // The look-ups get their books before the loop below binds them to the record, so a code can
    // be shown with its name.
    BindLookups();
    for (const Control& c : controls_) {
        const bool has = HasColumn(c.column);
        c.label->setVisible(has);
        c.editor->setVisible(has);
        if (auto* display = Body()->findChild<QLabel*>(c.editor->objectName() + QStringLiteral("Name")))
            display->setVisible(has);
        // An editor without a column is bound to null, which detaches it from the record instead
        // of letting it ask for a missing field.
        if (auto* bound = dynamic_cast<IRecBoundControl*>(c.editor))
            bound->BindTableRec(has ? rec : nullptr);
    }
    pages_->setTabVisible(2, HasColumn(QStringLiteral("CorFirm")));
    // A firm that already works through another one opens on the tab that shows it.
    if (HasColumn(QStringLiteral("CorFirm")) && rec->FieldByName(QStringLiteral("CorFirm"))->GetAsInteger() != 0)
        pages_->setCurrentIndex(2);
    // The menu is attached once, even if the controls are set up again for another record.
    if (!RefPopupOf(eAddress_))
        AttachAddressPopup(eAddress_);
    eNameBank_->actions().first()->setVisible(BankTableExists());
    // Taken after the editors were bound, so that merely leaving the field does not count as a
    // change and start a search for the bank.
    shownMfo_ = eMFO_->text();
    // Must follow the loop, which made the ИНН and КПП editors visible by their columns alone;
    // here the firm's kind may hide them again.
    UpdateKindControls();
    ShowCorFirmRequisites();
}

void TFormFrm::BindControls()
{
    TFormRef::BindControls();
    // The kind has to be shown before UpdateKindControls reads it from the box below.
    if (HasColumn(QStringLiteral("Kind")))
        eKind_->ShowValue();
    // The record may have brought another bank code, so the value to compare with on leaving the
    // field is renewed.
    shownMfo_ = eMFO_->text();
    UpdateKindControls();
}

void TFormFrm::UpdateKindControls()
{
    if (!HasColumn(QStringLiteral("Kind")))
        return;
    int kind = eKind_->GetCode();
    // A negative code means that the box has no choice, and the record's own value decides
    // instead.
    if (kind < 0)
        kind = GetRec()->FieldByName(QStringLiteral("Kind"))->GetAsInteger();
    // Kind 2 hides the bank panel, ИНН and КПП. With 0 or 1 the panel is shown, and the two
    // editors too where the table has their columns.
    const bool taxed = kind != 2;
    pRecv_->setVisible(taxed);
    for (const Control& c : controls_)
        if (c.column == QLatin1String("Inn") || c.column == QLatin1String("KPP")) {
            c.label->setVisible(taxed && HasColumn(c.column));
            c.editor->setVisible(taxed && HasColumn(c.column));
        }
}

bool TFormFrm::InsertRec(TTableRec* rec)
{
    if (!TFormRef::InsertRec(rec))
        return false;
    // Where the book does not use shifr but the table has the column, it repeats the code: the
    // firm with code 125 gets shifr "125". The code is read after the base insert, so a second
    // write is needed to store it.
    if (Book && !Book->UsesShifr())
        if (TFldRec* shifr = rec->FindField(QStringLiteral("shifr"))) {
            shifr->SetAsString(rec->FieldByName(QStringLiteral("code"))->GetAsString());
            return rec->Update();
        }
    return true;
}

void TFormFrm::FindBankByMfo()
{
    TTableRec* rec = GetRec();
    if (!rec || !BankTableExists() || !HasColumn(QStringLiteral("MFO")))
        return;
    TFirmBank found;
    // If no bank has this code, the name and the account typed by the user stay untouched.
    if (!FindBankByBik(rec->DatabaseName(), rec->FieldByName(QStringLiteral("MFO"))->GetAsString(), found))
        return;
    auto text = [rec](const char* column) {
        TFldRec* field = rec->FindField(QLatin1String(column));
        return field ? field->GetAsString() : QString();
    };
    // The firm's present values go in, with an empty text for a column the table lacks, and
    // whatever own holds after the call is what gets stored.
    TFirmBank own{text("NameBank"), text("MFO"), text("Kabank")};
    OfferBankValues(found, own);
    for (const auto& [column, value] : {std::pair{"NameBank", own.NameBank}, std::pair{"Kabank", own.Kabank}}) {
        TFldRec* field = rec->FindField(QLatin1String(column));
        // Only a field that exists and really differs is written. MFO is not among them, as it is
        // the value the search began with.
        if (!field || field->GetAsString() == value)
            continue;
        field->SetAsString(value);
        // Writing to the record does not by itself change the text on the card, so the editor is
        // bound again to show the new value. The cast holds because both columns have editors made
        // by AddEdit.
        for (const Control& c : controls_)
            if (c.column == QLatin1String(column))
                static_cast<TRefFieldEdit*>(c.editor)->BindTableRec(rec);
    }
}

void TFormFrm::ChooseBank()
{
    TTableRec* rec = GetRec();
    TCustomRef* banks = BookOf(Book, kBankRefNumber);
    if (!rec || !banks)
        return;
    QVariant code;
    // Nothing is changed when the user cancels the choice or the chosen bank cannot be located.
    // Locating it also makes it the current record, from which the values are copied below.
    if (!banks->SelectCode(code) || !banks->LocateCode(code))
        return;
    // The first name is the firm's column and the second the bank book's. They differ only for the
    // name, which the firm keeps as NameBank.
    for (const auto& [own, theirs] :
         {std::pair{"NameBank", "Name"}, std::pair{"Kabank", "Kabank"}, std::pair{"MFO", "MFO"}})
        if (TFldRec* field = rec->FindField(QLatin1String(own)))
            field->SetAsString(banks->Rec->FieldByName(QLatin1String(theirs))->GetAsString());
    for (const Control& c : controls_)
        if (auto* edit = qobject_cast<TRefFieldEdit*>(c.editor))
            if (edit == eNameBank_ || edit == eMFO_ || c.column == QLatin1String("Kabank"))
                edit->BindTableRec(rec);
    // Without this, leaving the БИК field later would look like a change and start FindBankByMfo
    // over details just chosen from the book.
    shownMfo_ = eMFO_->text();
}

void RegisterFirmWindows()
{
    // The windows are created through these names, so a name changed here must also be changed
    // wherever a book refers to it.
    RegisterRefListClass(QStringLiteral("TGridFirm"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridFirm(owner); });
    RegisterRefCardClass(QStringLiteral("TFormFrm"), [](QWidget* owner) -> TFormRef* { return new TFormFrm(owner); });
}
