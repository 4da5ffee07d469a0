/*
 * Edits an enterprise's requisites, which are stored as named parameters of a branch. One table,
 * kCfgParFields, drives the whole card: the record's fields, the editors and their places, and the
 * parameter each field is read from and written to. The constructor fills the record from the
 * parameters and opens the card on it; ApplyRec writes the record back and saves.
 * ShowEnterpriseRequisites wraps this in a document lock and loads the parameters before the card
 * is built.
 */
#include "davoruz/core/gui/formcfgpar.h"

#include "davoruz/core/incsettings.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/gui/kladdress.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// The parameter behind PFStNom. That field has no par in the table, so the constructor and
// ApplyRec handle it separately; both must use this same text.
const QString kRegNumberPar = QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)");

// The values index the forms array in the constructor, so they follow the order in which the two
// tabs are made.
enum TCfgPage { kPageMain, kPageRsv };

// One row describes a field from record to screen to storage, so adding a requisite is mostly a
// matter of adding a row. A null editor keeps the field in the record without showing it, and a
// null par leaves it out of the loops that load and store.
struct TCfgParField {
    const char* declaration;
    const char* editor; // nullptr: no editor
    const char* label;
    const char* group; // the caption of a group starting here
    const char* par;   // nullptr: shown, not stored
    bool required;
    TCfgPage page;
    int address; // TKlAddress::Part, -1 none
};

// The card's record, in the order of declaration and of storing.
const TCfgParField kCfgParFields[] = {
    {"INN VARCHAR(12)", "EINN", "ИНН", "Налоговый номер", "Инн", true, kPageMain, -1},
    {"KPPU VARCHAR(9)", "EKPPU", "КПП", nullptr, "Код причины постановки на учет", true, kPageMain, -1},
    {"PFRegion VARCHAR(3)", "EPFRegion", "Рег.номер ПФР", nullptr, "Код региона для экспорта в ПФ", true, kPageMain,
     -1},
    {"PFRajon VARCHAR(3)", "EPFRajon", nullptr, nullptr, "Код района для экспорта в ПФ", true, kPageMain, -1},
    {"PFCode VARCHAR(6)", "EPFCode", nullptr, nullptr, "Код предприятия для экспорта в ПФ", true, kPageMain, -1},
    {"OGRN VARCHAR(15)", "EOGRN", "Код по ЕГРЮЛ(ОГРН)", nullptr, "ОГРН", false, kPageMain, -1},
    {"Name VARCHAR(512)", "EName", "Полное", "Наименование организации", "Название полное", false, kPageMain, -1},
    {"NameU VARCHAR(100)", "ENameU", "Сокращенное", nullptr, "Название краткое", false, kPageMain, -1},
    {"OrgPravF VARCHAR(150)", "EOrgPravF", "Организационно-правовая форма", nullptr, "Организационно-правовая форма",
     false, kPageMain, -1},
    {"BossDol VARCHAR(100)", "EBossDol", "должность", "Руководитель", "Должность руководителя", false, kPageMain, -1},
    {"Boss VARCHAR(100)", "EBoss", "ФИО", nullptr, "Руководитель", false, kPageMain, -1},
    {"SendGniPost VARCHAR(100)", "ESendGniPost", "должность", "Исполнитель", "Должность отправителя документов в ГНИ",
     false, kPageMain, -1},
    {"SendGniFIO VARCHAR(100)", "ESendGniFIO", "ФИО", nullptr, "ФИО отправителя документов в ГНИ", false, kPageMain,
     -1},
    {"GlBuh VARCHAR(100)", "EGlBuh", "ФИО", "Главный бухгалтер", "Главный бухгалтер", false, kPageMain, -1},
    {"CntrCode VARCHAR(3)", "eCntrCode", "Код страны", "  Адрес  ", "Гражданство (код страны) по умолчанию", false,
     kPageRsv, TKlAddress::Country},
    {"Ind VARCHAR(6)", "eInd", "Индекс", nullptr, "Индекс", false, kPageRsv, TKlAddress::PostIndex},
    {"RegCode VARCHAR(2)", "eRegCode", "Код региона", nullptr, "Код региона", false, kPageRsv, TKlAddress::Region},
    {"Rajon VARCHAR(40)", "eRajon", "Район", nullptr, "Район", false, kPageRsv, TKlAddress::District},
    {"City VARCHAR(40)", "eCity", "Город", nullptr, "Город", false, kPageRsv, TKlAddress::City},
    {"NasPunkt VARCHAR(40)", "eNasPunkt", "Нас. пункт", nullptr, "Населенный пункт", false, kPageRsv,
     TKlAddress::Settlement},
    {"Street VARCHAR(40)", "eStreet", "Улица", nullptr, "Улица", false, kPageRsv, TKlAddress::Street},
    {"BldNum VARCHAR(10)", "eBldNum", "Дом", nullptr, "Дом", false, kPageRsv, TKlAddress::House},
    {"KorpNum VARCHAR(10)", "eKorpNum", "Корпус", nullptr, "Корпус", false, kPageRsv, TKlAddress::Building},
    {"AprNum VARCHAR(10)", "eAprNum", "Квартира", nullptr, "Квартира", false, kPageRsv, TKlAddress::Flat},
    {"PostAddress VARCHAR(250)", "ePostAddress", "Почтовый адрес", nullptr, nullptr, false, kPageRsv, -1},
    {"Phone VARCHAR(20)", "ePhone", "Номер контактного телефона", nullptr, "Телефон", false, kPageRsv, -1},
    {"RegNumTFOMS VARCHAR(15)", "ERegNumTFOMS", "Регистрационный номер в ТФОМС", "Коды", "Регистрационный номер ТФОМС",
     false, kPageRsv, -1},
    {"OKATO VARCHAR(11)", "EOKATO", "Код по ОКТМО", nullptr, "Код ОКТМО", false, kPageRsv, -1},
    {"OKPO VARCHAR(10)", "EOKPO", "Код по ОКПО", nullptr, "ОКПО", false, kPageRsv, -1},
    {"OKVED VARCHAR(8)", "EOKVED", "Код по ОКВЭД", nullptr, "ОКВЭД", false, kPageRsv, -1},
    {"OKOPF VARCHAR(2)", "EOKOPF", "Код по ОКОПФ", nullptr, "ОКОПФ", false, kPageRsv, -1},
    {"OKFC VARCHAR(2)", "EOKFC", "Код по ОКФС", nullptr, "ОКФС", false, kPageRsv, -1},
    {"PFStNom VARCHAR(14)", nullptr, nullptr, nullptr, nullptr, false, kPageMain, -1},
};

// The name is the declaration up to its first space: "INN VARCHAR(12)" gives "INN". The name must
// therefore come first, with one space after it.
QString CfgFieldName(const TCfgParField& field)
{
    return QString::fromLatin1(field.declaration).section(u' ', 0, 0);
}

// Trimmed, so that a value of blanks counts as empty in ApplyRec. The name has to be one declared
// in kCfgParFields.
QString CfgValue(const TTableRec& rec, const char* name)
{
    return rec.FieldByName(QString::fromLatin1(name))->GetAsString().trimmed();
}

} // namespace

TFormCfgPar::TFormCfgPar(TIncSqlTStrings& pars, QWidget* parent)
    : TChildFormAvto(parent), pars_(pars), rec_(std::make_unique<TTableRec>())
{
    setObjectName(QStringLiteral("FormCfgPar"));
    SetBaseCaption(QStringLiteral("Реквизиты предприятия"));
    FixedCaptions = true;
    DbBound = false;
    QStringList declarations;
    for (const TCfgParField& field : kCfgParFields)
        declarations << QString::fromLatin1(field.declaration);
    // The record needs its fields before the loading loop below looks them up by name.
    rec_->AddFields(declarations);

    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("PageControl"));
    auto* bodyLayout = new QVBoxLayout(Body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(pages);
    QFormLayout* forms[2];
    const char* const pageNames[] = {"Главная", "Данные для РСВ"};
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget(pages);
        page->setObjectName(i == 0 ? QStringLiteral("TabMain") : QStringLiteral("TabRsv"));
        forms[i] = new QFormLayout(page);
        pages->addTab(page, QString::fromUtf8(pageNames[i]));
    }

    auto* address = new TKlAddress(this);
    QHBoxLayout* pfrRow = nullptr;
    // Rows enter the forms in table order, so moving a line in kCfgParFields moves its editor on
    // the page, and a group caption lands above the row that carries it.
    for (const TCfgParField& field : kCfgParFields) {
        if (!field.editor)
            continue;
        QFormLayout* form = forms[field.page];
        QWidget* page = form->parentWidget();
        if (field.group) {
            auto* caption =
                new QLabel(QStringLiteral("<b>") + QString::fromUtf8(field.group) + QStringLiteral("</b>"), page);
            form->addRow(caption);
        }
        TLwEditCustom* editor = nullptr;
        // Address parts from Region to Street, in the order of TKlAddress::Part, get a lookup
        // editor; the country, index, house, building and flat are typed in plain ones.
        if (field.address >= TKlAddress::Region && field.address <= TKlAddress::Street)
            editor = new TLwFldSqlLookup(page);
        else
            editor = new TFldEdit(page);
        editor->setObjectName(QString::fromLatin1(field.editor));
        editor->SetFieldName(CfgFieldName(field));
        editor->Required = field.required;
        if (field.address >= 0)
            address->SetEditor(TKlAddress::Part(field.address), editor);
        if (qstrcmp(field.editor, "ePostAddress") == 0)
            address->SetComposedEdit(editor);
        // The registration number's three parts share a row, with "-" between.
        if (qstrncmp(field.editor, "EPF", 3) == 0) {
            // The prefix matches EPFRegion, EPFRajon and EPFCode. The first of them creates the
            // shared row and gives it its label, which is why the other two have none in the
            // table.
            if (!pfrRow) {
                pfrRow = new QHBoxLayout();
                form->addRow(QString::fromUtf8(field.label), pfrRow);
            } else {
                pfrRow->addWidget(new QLabel(QStringLiteral("-"), page));
            }
            pfrRow->addWidget(editor);
            // The editor already stands in the shared row; going on would add it to the form a
            // second time.
            continue;
        }
        form->addRow(QString::fromUtf8(field.label), editor);
    }
    if (auto* street = qobject_cast<TLwFldSqlLookup*>(address->Editor(TKlAddress::Street)))
        address->SetLinkedLookup(street);
    address->SetEnabled(true);
    resize(620, 560);

    // The card shows the parameters as they are; the post address is made
    // of the parts and never read back.
    for (const TCfgParField& field : kCfgParFields)
        if (field.par)
            rec_->FieldByName(CfgFieldName(field))->SetAsString(pars_.GetValue(QString::fromUtf8(field.par)).trimmed());
    // Loaded apart from the loop because its par is null. ApplyRec needs the stored number to tell
    // whether one has already been assigned.
    rec_->FieldByName(QStringLiteral("PFStNom"))->SetAsString(pars_.GetValue(kRegNumberPar).trimmed());
    OpenWith(kOpChange, rec_.get());
    // Comes last, once the card is open on the filled record, because the address is composed from
    // the parts.
    address->ComposeAddress();
}

// Destroying the unique_ptr in rec_ needs the complete TTableRec, which this file includes.
TFormCfgPar::~TFormCfgPar() = default;

// Finds an editor by its record field, ignoring case: "ogrn" leads to the widget named EOGRN.
// Gives null for an unknown field, for PFStNom, which has no editor, and for a widget that is not
// a TFldEdit.
TFldEdit* TFormCfgPar::Editor(const QString& field) const
{
    for (const TCfgParField& f : kCfgParFields)
        if (f.editor && CfgFieldName(f).compare(field, Qt::CaseInsensitive) == 0)
            return findChild<TFldEdit*>(QString::fromLatin1(f.editor));
    return nullptr;
}

// Lets the base class apply the card first and stops if that fails. Then it copies the record into
// the parameters, completes the registration number and saves, so the result is that of Save.
bool TFormCfgPar::ApplyRec(int state, TTableRec* rec)
{
    if (!TChildFormAvto::ApplyRec(state, rec))
        return false;
    // Outside the edit modes there is nothing to store, and the card still counts as applied.
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    for (const TCfgParField& field : kCfgParFields)
        if (field.par)
            pars_.SetValue(QString::fromUtf8(field.par),
                           rec_->FieldByName(CfgFieldName(field))->GetAsString().trimmed());
    // An assigned registration number stays as the fund gave it.
    if (CfgValue(*rec_, "PFStNom").isEmpty()) {
        // Parts "087", "101" and "012345" give "087-101-012345". At full length that is 3 + 1 + 3
        // + 1 + 6 = 14 characters, just the width of PFStNom, so widening a part means widening
        // that field too.
        const QString number =
            CfgValue(*rec_, "PFRegion") + u'-' + CfgValue(*rec_, "PFRajon") + u'-' + CfgValue(*rec_, "PFCode");
        rec_->FieldByName(QStringLiteral("PFStNom"))->SetAsString(number);
        pars_.SetValue(kRegNumberPar, number);
    }
    return pars_.Save();
}

// Returns true just when the card was accepted. A lock that is not obtained or a failed load gives
// false, and a message appears here only if another user holds the lock.
bool ShowEnterpriseRequisites(QWidget* parent)
{
    const int branch = ZpCurrent().CurPlaceReg;
    // The branch number is part of the lock's id, so different branches can be edited at the same
    // time. UnlockDoc must get the same id.
    const QString docId = QStringLiteral("Параметры предприятия ") + QString::number(branch);
    TLwQuery lockQuery;
    QString user;
    QString workstation;
    CurrentLockIdentity(nullptr, user, workstation);
    TDateTime date;
    // One clerk edits the requisites at a time; another is told who has them.
    const TLockDocResult locked = LockDoc(&lockQuery, QStringLiteral("ZpIniFile"), docId,
                                          QStringLiteral("Реквизиты предприятия"), true, user, workstation, date);
    if (locked != ldNotLocked) {
        if (locked == ldLockedByOther)
            ShowMessage(LockedByText(QString(), date, user, workstation));
        return false;
    }
    // Created once the lock is held, so each later way out releases it, a failed load or an
    // exception included. It is declared before the card, so the card is destroyed first, and
    // after lockQuery, which it still needs.
    const auto unlock = qScopeGuard([&] { UnlockDoc(&lockQuery, QStringLiteral("ZpIniFile"), docId); });
    std::unique_ptr<TIncSqlTStrings> own;
    TIncSqlTStrings* pars = CurrentEnterprisePars();
    // The shared parameters are used if there are any, so that their other users see the saved
    // values; otherwise a private set is made. The card keeps a reference to the set, which is why
    // own is declared outside the branch and before the card.
    if (!pars) {
        own = std::make_unique<TIncSqlTStrings>();
        pars = own.get();
    }
    // Read anew: the card shows what the last save left.
    if (!pars->LoadForBranch(branch))
        return false;
    TFormCfgPar card(*pars, parent);
    const bool saved = RunModal(card) == QDialog::Accepted;
    // ApplyRec changes the parameters before it saves, so a failed save followed by cancelling
    // could leave unsaved values in the shared set. Loading again replaces them with the stored
    // ones.
    if (!saved)
        pars->LoadForBranch(branch);
    return saved;
}
