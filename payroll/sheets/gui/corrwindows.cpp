/*
 * Shows the payment recipients as a list and edits one of them in a card. The card works on the
 * record: its handler hears of field changes, a new source resets the details and swaps the
 * lookup's book, and a new entry copies that entry's details in. Code that fills the record raises
 * copying_ meanwhile, so that its own writes are not taken for the clerk's. Editors do not follow
 * such writes by themselves and are bound again afterwards. The list and the card are reached
 * through the factories that RegisterCorrWindows() registers.
 */
#include "payroll/sheets/gui/corrwindows.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "payroll/sheets/zpcorr.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct Detail {
    const char* field;
    const char16_t* caption;
};

const Detail kDetails[] = {
    {"NameBank", u"Банк"},  {"Account", u"Р/с"},   {"Inn", u"ИНН"},       {"Mfo", u"БИК"},
    {"KaBank", u"К/с"},     {"KaRkc", u"К/с РКЦ"}, {"Okonh", u"ОКОНХ"},   {"Okpo", u"ОКПО"},
    {"Country", u"Страна"}, {"City", u"Город"},    {"Phone", u"Телефон"}, {"Passport", u"Паспорт"},
};

} // namespace

TCorrGrid::TCorrGrid(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("CorrGrid"));
    // A recipient open for change is held, so that a second clerk is told
    // who has it instead of overwriting him unseen.
    DocLocking = true;
    // The query returns the kind as a number; it is turned into a name only for display, so the
    // field's value stays numeric.
    qSelect()->SetOnGetText(QStringLiteral("cType"), [](const TLwField& field, QString& text, bool) {
        text = CorrDocTypeName(field.AsInteger());
    });
}

QString TCorrGrid::GetSelectSql()
{
    const QString alias = Book()->AliasPrefix();
    // The additions start with a comma because they continue the select list of the base class. A
    // source other than 1 or 2 gives NULL in SpName, as the CASE has no ELSE.
    return TGridSpr::GetSelectSql() + QStringLiteral(",CASE ") + alias
           + QStringLiteral("MainSpr WHEN 1 THEN 'юр.лицо' WHEN 2 THEN 'физ.лицо' END SpName,") + alias
           + QStringLiteral("cType");
}

void TCorrGrid::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    lines << QStringLiteral("Тип;SpName;10") << QStringLiteral("Тип пл.документа;cType;10");
}

TCorrForm::TCorrForm(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("CorrForm"));
    setWindowTitle(QStringLiteral("Получатель платежей"));
    auto* panel = new QWidget(Body());
    panel->setObjectName(QStringLiteral("PDetails"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Тип плат. док."), panel), row, 0);
    eType_ = new TFldComboBox(panel);
    eType_->setObjectName(QStringLiteral("ECType"));
    eType_->SetFieldName(QStringLiteral("cType"));
    eType_->SetIsNumeric(true);
    QStringList kinds;
    // Each choice is "name;number": the name is shown, and the number is what the numeric field
    // stores.
    for (int kind = 1; kind <= 4; ++kind)
        kinds << CorrDocTypeName(kind) + u';' + QString::number(kind);
    eType_->SetChoiceList(kinds);
    grid->addWidget(eType_, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Источник"), panel), row, 0);
    eSource_ = new TFldComboBox(panel);
    eSource_->setObjectName(QStringLiteral("EMainSpr"));
    eSource_->SetFieldName(QStringLiteral("MainSpr"));
    eSource_->SetIsNumeric(true);
    eSource_->SetChoiceList({QStringLiteral("Юр.лицо;1"), QStringLiteral("Физ.лицо;2")});
    grid->addWidget(eSource_, row++, 1, 1, 3);
    auto* entryLabel = new QLabel(QStringLiteral("Из справочника"), panel);
    grid->addWidget(entryLabel, row, 0);
    eMainCode_ = new TLwFldRefLookup(panel);
    eMainCode_->setObjectName(QStringLiteral("EMainCode"));
    eMainCode_->SetFieldName(QStringLiteral("MainCode"));
    eMainCode_->SetLabelControl(entryLabel);
    auto* entryName = new QLabel(panel);
    entryName->setObjectName(QStringLiteral("EMainCodeName"));
    eMainCode_->SetDisplayControl(entryName);
    grid->addWidget(eMainCode_, row, 1);
    grid->addWidget(entryName, row++, 2, 1, 2);
    for (int i = 0; i < int(std::size(kDetails)); ++i) {
        // Two details share a grid row, each a label and its editor: i = 5 gives the third row of
        // the block and column 2, so the label stands in column 2 and the editor in column 3.
        const int r = row + i / 2, c = (i % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf16(kDetails[i].caption), panel), r, c);
        auto* edit = new TRefFieldEdit(panel);
        edit->setObjectName(QStringLiteral("E") + QString::fromLatin1(kDetails[i].field));
        edit->FieldName = QString::fromLatin1(kDetails[i].field);
        edit->Required = false;
        grid->addWidget(edit, r, c + 1);
        edits_ << edit;
    }
    // Rounded up, so that an odd last detail still gets its row: 12 details take 6 rows, 13 would
    // take 7.
    row += int(std::size(kDetails) + 1) / 2;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Адрес"), panel), row, 0);
    lAddress_ = new QLabel(panel);
    lAddress_->setObjectName(QStringLiteral("LAddress"));
    lAddress_->setWordWrap(true);
    grid->addWidget(lAddress_, row, 1, 1, 3);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(panel);
    DataSrc().OnRecordChanged = [this](TRecSource*, TFldRec* field) { RecordChanged(field); };
}

// Searches the detail editors made in the constructor, ignoring case; null when none of them has
// the field.
TRefFieldEdit* TCorrForm::Edit(const QString& field) const
{
    for (TRefFieldEdit* edit : edits_)
        if (edit->FieldName.compare(field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

void TCorrForm::SetupControls()
{
    TTableRec* rec = GetRec();
    // A source of 0 means that none was chosen yet, so the record starts as source 2 with document
    // kind 2. A copied record that has its source keeps it. This comes before the base class's
    // setup, which then finds the defaults already in the record.
    if (rec && (Mode() == kOpAdd || Mode() == kOpCopy)
        && rec->FieldByName(QStringLiteral("MainSpr"))->GetAsInteger() == 0) {
        copying_ = true;
        rec->FieldByName(QStringLiteral("MainSpr"))->SetAsInteger(2);
        rec->FieldByName(QStringLiteral("cType"))->SetAsInteger(2);
        copying_ = false;
    }
    TFormRef::SetupControls();
    BindEntryBook();
    ShowAddress();
}

// Tells the clerk's changes from the program's. Only the source and the entry's code have
// consequences here; changes of other fields pass without action.
void TCorrForm::RecordChanged(TFldRec* field)
{
    // Reading the record while the card opens is no user's change.
    if (copying_ || !field || !isVisible())
        return;
    const QString name = field->FieldName();
    if (name.compare(QStringLiteral("MainSpr"), Qt::CaseInsensitive) == 0) {
        // Raised around both calls, since the fields they change would come back into this
        // handler, and a changed code would start CopyEntry() in the middle of the reset.
        copying_ = true;
        ResetCorrForSource(*GetRec());
        // The entry of one book means nothing in the other: another book
        // empties the code.
        BindEntryBook();
        copying_ = false;
        ShowFields();
    } else if (name.compare(QStringLiteral("MainCode"), Qt::CaseInsensitive) == 0) {
        CopyEntry();
    }
}

// Code 0 means no entry: nothing is copied and the details stay as they are, but the editors and
// the address are still refreshed.
void TCorrForm::CopyEntry()
{
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    const int source = rec->FieldByName(QStringLiteral("MainSpr"))->GetAsInteger();
    const int code = rec->FieldByName(QStringLiteral("MainCode"))->GetAsInteger();
    if (code != 0) {
        copying_ = true;
        CopyCorrFromEntry(*rec, source, ReadCorrEntry(rec->GetDatabase()->Connection(), source, code));
        copying_ = false;
    }
    ShowFields();
}

// The source doubles as the number of its book in the list, 1 or 2. With another source, or
// without a record or a list of books, the lookup gets no book. An unchanged book is left alone,
// so its editor is not bound again needlessly.
void TCorrForm::BindEntryBook()
{
    TTableRec* rec = GetRec();
    const int source = rec ? rec->FieldByName(QStringLiteral("MainSpr"))->GetAsInteger() : 0;
    TCustomRef* book =
        (source == 1 || source == 2) && Book && Book->List() ? Book->List()->RefByNumber(source) : nullptr;
    if (eMainCode_->Ref() != book) {
        eMainCode_->SetRef(book);
        // Shown again in the light of the book, with the entry's name.
        eMainCode_->BindTableRec(rec);
    }
}

// Goes through findChildren() and not edits_, so that line editors the base card owns are
// refreshed as well.
void TCorrForm::ShowFields()
{
    // The line editors show their fields when bound; the rules changed the
    // record under them.
    for (TRefFieldEdit* edit : findChildren<TRefFieldEdit*>())
        edit->BindTableRec(GetRec());
    ShowAddress();
}

// The address is read from the source book at each call and never written to the record. An entry
// without one gives an empty label.
void TCorrForm::ShowAddress()
{
    TTableRec* rec = GetRec();
    if (!rec) {
        lAddress_->clear();
        return;
    }
    const QHash<QString, QString> entry =
        ReadCorrEntry(rec->GetDatabase()->Connection(), rec->FieldByName(QStringLiteral("MainSpr"))->GetAsInteger(),
                      rec->FieldByName(QStringLiteral("MainCode"))->GetAsInteger());
    lAddress_->setText(entry.value(QStringLiteral("address")).trimmed());
}

void RegisterCorrWindows()
{
    RegisterRefListClass(QStringLiteral("TCorrGrid"),
                         [](QWidget* owner) -> TFormDataSet* { return new TCorrGrid(owner); });
    RegisterRefCardClass(QStringLiteral("TCorrForm"), [](QWidget* owner) -> TFormRef* { return new TCorrForm(owner); });
}
