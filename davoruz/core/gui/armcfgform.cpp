/*
 * Builds the configuration window and the catalogue lists on its tabs. The window creates the tab
 * sheets in a fixed order and hands out, by tab index, a maker for the list each one hosts. One
 * list class serves seven tabs: its list value picks the query, columns, rights and the way a row
 * is opened. Changes to a row go through the shared income catalogue or its types, while the
 * window's own four options are loaded in Open and stored in ApplyRec. The user's link rights
 * decide which tabs are visible and which operations they offer.
 */
#include "davoruz/core/gui/armcfgform.h"

#include "davoruz/core/armcfg.h"
#include "davoruz/core/gui/headedpage.h"
#include "davoruz/core/gui/recconfigform.h"
#include "davoruz/core/gui/taxconfigform.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incrights.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace davoruz {

namespace {

// The values are tab indexes, so their order must match the order of the page() calls in the
// TArmCfgForm constructor. PageFormClass, GetPageActions, setTabVisible and setCurrentIndex all
// rely on it.
enum ArmCfgPage { kPgPoint, kPgTax, kPgDocs, kPgEsn, kPgEsnRpt, kPgStrahRpt, kPgPfrRpt, kPgRsvRpt };

// The codes that PrepareQuery lets into the EsnRpt list; a line of that kind whose code is missing
// here is not shown. Each code is ten characters long, filled up with underscores, and goes into
// the IN list exactly as spelled. The order here does not set the order of the rows.
const QStringList& EsnReportLines()
{
    static const QStringList lines{
        "Advantage_", "Insurance_", "SpendFSS__", "RepayFSS__", "FromProfit", "NoTax__238", "NoTax_2452", "NoTax_2453",
        "000BaseFB_", "000BaseFSS", "TaxFB_____", "TaxFSS____", "TaxFFOMS__", "TaxTFOMS__", "000CountFB", "000CountFS",
        "300BaseFB_", "300BaseFSS", "300TxFB___", "300TxFSS__", "300TxFFOMS", "300TxTFOMS", "300CountFB", "300CountFS",
        "600BaseFB_", "600BaseFSS", "600TxFB___", "600TxFSS__", "600TxFFOMS", "600TxTFOMS", "600CountFB", "600CountFS"};
    return lines;
}

// The fixed names of the insurance-contribution lines, by code in upper case.
const QHash<QString, QString>& StrahLineNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> n;
        const QString band[] = {QStringLiteral("(до 280000) "), QStringLiteral("(от 280000 до 600000) "),
                                QStringLiteral("(свыше 600000) ")};
        const QString prefix[] = {QString(), QStringLiteral("300"), QStringLiteral("600")};
        // Each income band repeats the same seven codes under its own prefix. For b = 1, "Base66"
        // becomes "300Base66", is filled to ten characters and upper-cased as "300BASE66_", and
        // its text starts with the second band's caption. With the two payment lines below this
        // makes 3 * 7 + 2 = 23 names. A lookup must fill and upper-case its code in the same way,
        // as SetFieldFormats does.
        for (int b = 0; b < 3; ++b) {
            const QString& p = prefix[b];
            const auto put = [&](const QString& code, const QString& text) {
                n.insert(code.leftJustified(10, u'_').toUpper(), band[b] + text);
            };
            put(p + QStringLiteral("Count66"), QStringLiteral("Численность лиц 1966г и старше"));
            put(p + QStringLiteral("Base66"), QStringLiteral("База для лиц 1966г и старше"));
            put(p + QStringLiteral("Strah66"), QStringLiteral("Страховая часть для лиц 1966г и старше"));
            put(p + QStringLiteral("Count67"), QStringLiteral("Численность лиц 1967г и моложе"));
            put(p + QStringLiteral("Base67"), QStringLiteral("База для лиц 1967г и моложе"));
            put(p + QStringLiteral("Strah67"), QStringLiteral("Страховая часть для лиц 1967г и моложе"));
            put(p + QStringLiteral("Nakop67"), QStringLiteral("Накопительная часть для лиц 1967г и моложе"));
        }
        n.insert(QStringLiteral("PAYSTRAH__"), QStringLiteral("Уплачено на страховую часть"));
        n.insert(QStringLiteral("PAYNAKOP__"), QStringLiteral("Уплачено на накопительную часть"));
        return n;
    }();
    return names;
}

// The widget's object name for each list. The empty name at the end is reached just for a value
// without a case, so a new list needs its own case here.
const char* ListObjectName(TIncTypeCfgList list)
{
    switch (list) {
    case TIncTypeCfgList::Groups:
        return "GridIncTypeGrpIncDed";
    case TIncTypeCfgList::Tax:
        return "GridIncTypeTax";
    case TIncTypeCfgList::Esn:
        return "GridIncTypeESN";
    case TIncTypeCfgList::EsnRpt:
        return "GridIncTypeEsnRpt";
    case TIncTypeCfgList::StrahRpt:
        return "GridIncTypeStrahRpt";
    case TIncTypeCfgList::PfrRpt:
        return "GridIncTypePfrRpt";
    case TIncTypeCfgList::RsvRpt:
        return "GridIncTypeRsvRpt";
    }
    return "";
}

// Rests on the order of TIncTypeCfgList: the report lists stand together at its end, from EsnRpt
// on. An editable list added after EsnRpt would be taken for a read-only one.
bool IsReportList(TIncTypeCfgList list)
{
    return list >= TIncTypeCfgList::EsnRpt;
}

} // namespace

// --- the catalogue lists ---

TGridIncTypeCfg::TGridIncTypeCfg(TIncTypeCfgList list, QWidget* parent) : TGridTools(parent), list_(list)
{
    setObjectName(QString::fromLatin1(ListObjectName(list)));
    SetKeyFieldName(QStringLiteral("IncKey"));
    // Just the report lists take their order from GetOrderByClause; the other queries carry a
    // fixed ORDER BY, so a default order would have no effect there.
    if (IsReportList(list))
        DefaultOrderBy = QStringLiteral("Name");
    TActionSet rights;
    // The report lines are only looked at: seeing them is everyone's, as
    // seeing the window is.
    if (IsReportList(list))
        rights = ActionSetOf({kOpView, kOpSort});
    else {
        // Viewing and changing are granted separately, by CanLinks(0) and CanLinks(1); with
        // neither, the list gets an empty set of rights.
        if (IncRights().CanLinks(0))
            rights.set(kOpView);
        if (IncRights().CanLinks(1))
            rights.set(kOpChange);
    }
    SetRights(rights);
}

// The IncTypes.Kind of the list's rows. The report lists are numbered by their distance from
// EsnRpt: EsnRpt gives 11, StrahRpt 12, PfrRpt 13 and RsvRpt 14, so their order in the enum must
// not change. For the first three lists the same numbers are also written out in PrepareQuery's
// SQL, and the two places must agree.
int TGridIncTypeCfg::Kind() const
{
    switch (list_) {
    case TIncTypeCfgList::Groups:
        return 18;
    case TIncTypeCfgList::Tax:
        return 4;
    case TIncTypeCfgList::Esn:
        return 10;
    default:
        return 11 + int(list_) - int(TIncTypeCfgList::EsnRpt);
    }
}

// Each query selects IncKey, the key field set in the constructor, which DoOperation needs to find
// the row in the catalogue. Shifr must stay in the Groups and StrahRpt queries even where no
// column shows it, because the text handler in SetFieldFormats reads it.
void TGridIncTypeCfg::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines;
    if (list_ == TIncTypeCfgList::Groups) {
        QStringList codes;
        for (const QString& shifr : TIncConfig::GroupShifrs())
            codes << SqlQuoteStr(shifr);
        lines = {QStringLiteral("SELECT IncKey,Shifr,Name FROM IncTypes WHERE Kind=18 AND Shifr IN (")
                     + codes.join(u',') + u')',
                 QStringLiteral("ORDER BY Shifr")};
    } else if (list_ == TIncTypeCfgList::Tax) {
        lines = {QStringLiteral("SELECT IncKey,Code,Shifr,Name FROM IncTypes WHERE Kind=4 ORDER BY Shifr")};
    } else if (list_ == TIncTypeCfgList::Esn) {
        // The outer join keeps incomes whose code has no match in ZpNu; their NUName is then null.
        // A code found twice in ZpNu would list its income twice.
        lines = {QStringLiteral("SELECT Inc.IncKey,Inc.Code,Inc.Shifr,Inc.Name,NU.Name NUName FROM IncTypes Inc"),
                 QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code=Inc.Code"),
                 QStringLiteral("WHERE Inc.Kind=10 ORDER BY Inc.Shifr")};
    } else {
        lines = {QStringLiteral("SELECT IncKey,Shifr,Name FROM IncTypes WHERE Kind=") + SqlInt(Kind())};
        if (list_ == TIncTypeCfgList::EsnRpt) {
            QStringList codes;
            for (const QString& shifr : EsnReportLines())
                codes << SqlQuoteStr(shifr);
            lines << QStringLiteral("AND Shifr IN (") + codes.join(u',') + u')';
        }
        // The order goes last because the EsnRpt filter above still belongs to the WHERE clause.
        const QString order = GetOrderByClause();
        if (!order.isEmpty())
            lines << order;
    }
    qSelect()->SetSql(lines);
}

// The Esn columns name their fields with the Inc alias because the joined ZpNu has a Code and a
// Name too. The Groups and Tax lists show the name alone, though their queries fetch more.
void TGridIncTypeCfg::GetColumnDefs(QStringList& lines)
{
    switch (list_) {
    case TIncTypeCfgList::Groups:
    case TIncTypeCfgList::Tax:
        lines = {QStringLiteral("Наименование;Name;70")};
        break;
    case TIncTypeCfgList::Esn:
        lines = {QStringLiteral("Шифр;Inc.Shifr;8"), QStringLiteral("Наименование;Inc.Name;70"),
                 QStringLiteral("Н/У;Inc.Code;8"), QStringLiteral("Наименование Н/У;NUName;30")};
        break;
    default:
        lines = {QStringLiteral("Шифр;Shifr;10;v"), QStringLiteral("Наименование;Name;70")};
    }
}

void TGridIncTypeCfg::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    // In these two lists the shown name comes from fixed tables, found by the row's Shifr; a code
    // without a fixed name falls back on the name in the database. This changes the text alone,
    // not the stored field. The handler keeps the query pointer and reads Shifr when it is called,
    // so it follows the query's current row.
    if (list_ == TIncTypeCfgList::Groups || list_ == TIncTypeCfgList::StrahRpt) {
        const bool groups = list_ == TIncTypeCfgList::Groups;
        query->SetOnGetText(QStringLiteral("Name"), [query, groups](const TLwField& field, QString& text, bool) {
            const QString shifr = query->FieldByName(QStringLiteral("Shifr")).AsString().trimmed();
            const QString fixed = groups ? TIncConfig::GroupCaption(shifr)
                                         : StrahLineNames().value(shifr.leftJustified(10, u'_').toUpper());
            text = fixed.isEmpty() ? field.AsString() : fixed;
        });
    }
    if (list_ == TIncTypeCfgList::Esn)
        query->SetOnGetText(QStringLiteral("Code"), [](const TLwField& field, QString& text, bool display) {
            // A zero code is left blank on display, while a request for the non-display text still
            // gets "0".
            text = display && field.AsInteger() == 0 ? QString() : field.AsString();
        });
}

// Report lists leave the operation to the base class. A group is edited as a whole record, a Tax
// or Esn row just by its payroll code. In those two branches true means that a change was saved; a
// cancelled dialog, a row not found or a failed save gives false.
bool TGridIncTypeCfg::DoOperation(int code, QVariant& key)
{
    Q_UNUSED(key);
    if (IsReportList(list_))
        return TGridTools::DoOperation(code, key);
    const int incKey = ReadKeyFromDataSet().toInt();
    TIncCatalogue* catalogue = IncCatalogue();
    // A missing key converts to 0, so this also stops an operation on a list with no current row.
    if (!catalogue || incKey == 0)
        return false;
    if (list_ == TIncTypeCfgList::Groups) {
        if (code != kOpChange && code != kOpView)
            return false;
        const TIncCfgRec* found = catalogue->Config.GroupByIncKey(incKey);
        if (!found)
            return false;
        // The dialog works on a copy, so cancelling it or failing to save leaves the catalogue's
        // record as it was.
        TIncCfgRec group = *found;
        if (!SetupGroupForm(group, this) || code != kOpChange)
            return false;
        if (!group.Save())
            return false;
        // The shared catalogue takes over the new members once they are saved, so that its users
        // see them without reloading. The list needs no reopening, as its query does not select
        // the members.
        if (TIncCfgRec* kept = catalogue->Config.FindGroup(group.Shifr))
            kept->Codes = group.Codes;
        return true;
    }
    TIncType* type = catalogue->List(Kind());
    const TIncTypeItem* item = type ? type->FindByIncKey(incKey) : nullptr;
    if (!item)
        return false;
    const TLwDataSet* rows = GetDataSet();
    const QString name = rows->RowValue(rows->CurrentRow(), rows->FieldIndex(QStringLiteral("Name"))).toString();
    int payrollCode = item->Code;
    if (!EditTaxCode(payrollCode, name, QString(), code, this))
        return false;
    if (!type->SaveCode(incKey, payrollCode))
        return false;
    // The row's code, and in the Esn list the joined NUName, come from the query, so they are read
    // again after the save.
    Reopen();
    return true;
}

// --- the window ---

TArmCfgPageMaker& ArmCfgDocsPage()
{
    // Being local, the maker is constructed on the first call, so it can be assigned from another
    // file's static initialisation. Until something is assigned it is empty, and PageFormClass
    // returns it as it is.
    static TArmCfgPageMaker maker;
    return maker;
}

TArmCfgForm::TArmCfgForm(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("ArmCfgForm"));
    SetBaseCaption(QStringLiteral("Настройка"));
    FixedCaptions = true;
    setWindowTitle(QStringLiteral("Настройка"));
    DbBound = false;
    resize(820, 560);
    auto* layout = new QVBoxLayout(Body());
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(pages_);
    // Eight whole titles want a bar half as wide again as the window: the
    // tabs show short captions, each page its whole title. The two pages the
    // messages send the clerk to keep theirs on the tab.
    const auto page = [this](const char* name, const QString& caption, const QString& title) {
        QWidget* sheet = AddHeadedPage(pages_, caption, title);
        sheet->setObjectName(QString::fromLatin1(name));
        sheet->layout()->setContentsMargins(0, 4, 0, 0);
        return sheet;
    };
    // The page() calls from here on create the tabs in the order of ArmCfgPage; moving one without
    // the enum would attach the wrong list to a tab.
    page("PgPoint", QStringLiteral("Группы"), QStringLiteral("Группы доходов и вычетов"));
    QWidget* tax =
        page("pgTax", QStringLiteral("Настройка на \"Вагебук\""), QStringLiteral("Настройка на \"Вагебук\""));
    auto* pTax = new QHBoxLayout;
    pTax->addWidget(new QLabel(QStringLiteral("Импорт"), tax));
    ePeriod_ = new QComboBox(tax);
    ePeriod_->setObjectName(QStringLiteral("EPeriod"));
    // The order matters: index 1 stands for ByCalcMonth in both Open and ApplyRec.
    ePeriod_->addItems({QStringLiteral("По отчетному периоду"), QStringLiteral("По расчетному периоду")});
    pTax->addWidget(ePeriod_);
    pTax->addStretch();
    // The option row is added below the heading in the sheet's own layout. AddHeadedPage has to
    // give the sheet a QVBoxLayout, since the cast yields null for another kind; the Esn page
    // relies on this too.
    qobject_cast<QVBoxLayout*>(tax->layout())->addLayout(pTax);
    page("PgDocs", QStringLiteral("2-НДФЛ"), QStringLiteral("2-НДФЛ в задания"));
    QWidget* esn = page("PgEsn", QStringLiteral("Единый соц.налог"), QStringLiteral("Единый соц.налог"));
    auto* pEsn = new QHBoxLayout;
    pEsn->addWidget(new QLabel(QStringLiteral("Расчеты по авансовым платежам"), esn));
    const auto box = [esn, pEsn](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, esn);
        b->setObjectName(QString::fromLatin1(name));
        pEsn->addWidget(b);
        return b;
    };
    eRoundRub_ = box("ERoundRub", QStringLiteral("Округлять до рубля"));
    eEsnRegress_ = box("EEsnRegress", QStringLiteral("Использовать регрессивную шкалу"));
    eSeparator_ = box("ESeparator", QStringLiteral("Разделитель разрядов"));
    pEsn->addStretch();
    qobject_cast<QVBoxLayout*>(esn->layout())->addLayout(pEsn);
    page("PgEsnRpt", QStringLiteral("Расчеты ЕСН"), QStringLiteral("Расчеты по авансовым платежам по ЕСН"));
    page("PgStrahRpt", QStringLiteral("Взносы"), QStringLiteral("Расчет по авансовым платежам по страховым взносам"));
    page("pgPfrRpt", QStringLiteral("ПФР"), QStringLiteral("Пенсионный фонд"));
    page("pgRsvRpt", QStringLiteral("РСВ с 2014"), QStringLiteral("РСВ с 2014"));
    SetPageControl(pages_);
    const bool links = IncRights().CanLinks(0);
    // The tabs are hidden, not removed, so the indexes of the tabs after them still match
    // ArmCfgPage.
    pages_->setTabVisible(kPgPoint, links);
    pages_->setTabVisible(kPgEsn, links);
}

// Puts the stored values into the four editors before the card is initialised in change mode. An
// error while loading is reported through ShowQueryError.
void TArmCfgForm::Open()
{
    TArmCfgValues values;
    try {
        values = LoadArmCfgValues();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    ePeriod_->setCurrentIndex(values.ByCalcMonth ? 1 : 0);
    eRoundRub_->setChecked(values.RoundRub);
    eEsnRegress_->setChecked(values.EsnRegress);
    eSeparator_->setChecked(values.Separator);
    InitCard(kOpChange, nullptr);
    // Without the link right the first tab is hidden, so the window starts on the tax page, which
    // stays visible.
    pages_->setCurrentIndex(IncRights().CanLinks(0) ? kPgPoint : kPgTax);
    UpdateButtons();
}

QString TArmCfgForm::GetOkCaption() const
{
    return QStringLiteral("Сохранить");
}

// Gives the maker of the widget for a tab, or null for an index without one. The docs page is
// answered first because its widget comes from the registered maker, not from TGridIncTypeCfg.
TPageFormClass TArmCfgForm::PageFormClass(int index) const
{
    if (index == kPgDocs)
        return ArmCfgDocsPage();
    static const QHash<int, TIncTypeCfgList> lists{
        {kPgPoint, TIncTypeCfgList::Groups},      {kPgTax, TIncTypeCfgList::Tax},
        {kPgEsn, TIncTypeCfgList::Esn},           {kPgEsnRpt, TIncTypeCfgList::EsnRpt},
        {kPgStrahRpt, TIncTypeCfgList::StrahRpt}, {kPgPfrRpt, TIncTypeCfgList::PfrRpt},
        {kPgRsvRpt, TIncTypeCfgList::RsvRpt}};
    const auto it = lists.constFind(index);
    if (it == lists.constEnd())
        return nullptr;
    const TIncTypeCfgList list = *it;
    // The list value is captured by copy, so the maker can be called later; the grid it creates
    // gets the owner as its Qt parent.
    return [list](QWidget* owner) -> QWidget* { return new TGridIncTypeCfg(list, owner); };
}

// Fills ops for the tab and returns true exactly where they include kOpChange. The docs page can
// be edited just with CanLinks(0) and is view-only otherwise; the report pages offer sorting
// alone.
bool TArmCfgForm::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    Q_UNUSED(form);
    Q_UNUSED(rec);
    Q_UNUSED(mode);
    switch (index) {
    case kPgPoint:
    case kPgTax:
    case kPgEsn:
        ops = ActionSetOf({kOpChange, kOpView});
        return true;
    case kPgDocs:
        ops = IncRights().CanLinks(0) ? ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView}) : ActionSetOf({kOpView});
        return IncRights().CanLinks(0);
    default:
        ops = ActionSetOf({kOpSort});
        return false;
    }
}

void TArmCfgForm::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    // Set after the base call, so that the base's own button update does not override it. Without
    // CanConfig(1) the user can look at the options but has no button to save them.
    BtnOk()->setVisible(IncRights().CanConfig(1));
}

// Collects the editors into one value set and stores it, the reverse of Open. The record is not
// used, as the options live in the editors alone; an error while saving is shown and gives false.
bool TArmCfgForm::ApplyRec(int state, TTableRec* rec)
{
    Q_UNUSED(state);
    Q_UNUSED(rec);
    TArmCfgValues values;
    values.ByCalcMonth = ePeriod_->currentIndex() == 1;
    values.RoundRub = eRoundRub_->isChecked();
    values.EsnRegress = eEsnRegress_->isChecked();
    values.Separator = eSeparator_->isChecked();
    try {
        SaveArmCfgValues(values);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}

void ShowWorkstationConfig(QWidget* parent)
{
    TArmCfgForm form(parent);
    try {
        form.Open();
    } catch (const EAbort&) {
        // An abort during Open ends the call before the window is shown.
        return;
    }
    RunModal(form);
}

} // namespace davoruz
