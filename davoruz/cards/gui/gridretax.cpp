/*
 * Lists the tax recalculations of one card and edits a single one in a form. The list is queried
 * by the key of the master card, and a new record gets that key and a proposed year before the
 * form opens. The form's editors are tied to the record by field name alone: both groups come from
 * one table of figures, and the second puts "Re" before each name. Enter is caught by an event
 * filter on the editors, so that it moves the focus.
 */
#include "davoruz/cards/gui/gridretax.h"

#include "davoruz/cards/retax.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One line of a group; column is the field name without the group's prefix, so the record needs
// each name both bare and with "Re".
struct TReTaxFigure {
    const char* column;
    const char* caption;
    const char* hint;
};

// Both groups of the card use the same captions and hints.
const TReTaxFigure kReTaxFigures[] = {
    {"Income", "Сумма доходов", "Общая сумма доходов, включаемых в налоговую базу"},
    {"Deduct", "Сумма вычетов", "Общая сумма налоговых вычетов, исключаемых из налоговой базы"},
    {"TaxBase", "Налоговая база", "Общая сумма доходов, включаемых в налоговую базу и уменьшенных на налоговые вычеты"},
    {"TaxCalc", "Исчислено налога", "Сумма исчисленного налога"},
    {"Tax", "Удержано налога", "Сумма удержанного налога"},
    {"DutyOrg", "Долг за налоговым агентом", "Долг по налогу за налоговым агентом"},
    {"DutyMen", "Долг за налогопл.", "Долг по налогу за налогоплательщиком"},
    {"Exact", "Сумма, на взыскание", "Сумма налога, переданная на взыскание в налоговый орган"},
};

// The prefix makes both the field and the object name: "Income" gives the field Income and the
// editor EIncome, with "Re" they are ReIncome and EReIncome. The widgets are children of the
// group, and Qt deletes them with it.
QGroupBox* ReTaxGroup(QWidget* parent, const QString& title, const QString& prefix)
{
    auto* group = new QGroupBox(title, parent);
    auto* form = new QFormLayout(group);
    for (const TReTaxFigure& figure : kReTaxFigures) {
        auto* edit = new TFldEdit(group);
        const QString column = prefix + QString::fromLatin1(figure.column);
        edit->setObjectName(QStringLiteral("E") + column);
        edit->SetFieldName(column);
        edit->setToolTip(QString::fromUtf8(figure.hint));
        edit->setAlignment(Qt::AlignRight);
        form->addRow(QString::fromUtf8(figure.caption), edit);
    }
    return group;
}

} // namespace

TGridReTax::TGridReTax(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridReTax"));
    SetKeyFieldName(QStringLiteral("i_Key"));
    TableName = QStringLiteral("IncReTax");
    CardClass = CardClassOf<TFormReTax>();
    // Sorting is left out on purpose: the two lines of a recalculation must stay together in the
    // order the query gives. Operations and rights take the same set.
    const TActionSet ops = ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView});
    SetOperations(ops);
    SetRights(ops);
}

void TGridReTax::PrepareQuery()
{
    // The base class prepares first, and its SQL is then replaced. Without a master value toInt()
    // gives 0, and the list is asked for card 0.
    TGridTools::PrepareQuery();
    // Both lines of a recalculation in the year's order; the list is not resorted.
    qSelect()->SetSql(ReTaxListSql(GetMasterValue().toInt()));
}

void TGridReTax::GetColumnDefs(QStringList& lines)
{
    // The label is read whole: its column is as wide as the longest one.
    lines = {QStringLiteral("Показатель;SDir;42"),
             QStringLiteral("Доходы;Income;15"),
             QStringLiteral("Вычеты;Deduct;15"),
             QStringLiteral("Нал. база;TaxBase;15"),
             QStringLiteral("Исчислено;TaxCalc;15"),
             QStringLiteral("Удержано;Tax;15"),
             QStringLiteral("Долг за нал. агентом;DutyOrg;15"),
             QStringLiteral("Долг за налогопл.;DutyMen;15"),
             QStringLiteral("На взыскание;Exact;15")};
}

void TGridReTax::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // The helper takes a TLwQuery, so another kind of data set keeps the formats of the base
    // class. The blank third section leaves zero amounts empty.
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetCurrencyDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00; "));
}

std::unique_ptr<TTableRec> TGridReTax::CreateDataRecord()
{
    return std::make_unique<TIncReTaxRec>();
}

void TGridReTax::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    // Only a new record is filled in; changing or viewing one must not touch its stored card or
    // year.
    if (!rec || code != kOpAdd)
        return;
    // This ties the recalculation to the card by the same value the list is queried with. The year
    // below is a proposal: a card of 2005 offers 2004, and with no master record or an empty year
    // nothing is proposed.
    rec->FieldByName(QStringLiteral("CardCode"))->SetAsInteger(GetMasterValue().toInt());
    // Recalculations are mostly of the year before the card's.
    if (const TTableRec* card = MasterRec())
        if (const TFldRec* year = card->FindField(QStringLiteral("iYear")); year && !year->IsNull())
            rec->FieldByName(QStringLiteral("iYear"))->SetAsInteger(year->GetAsInteger() - 1);
}

bool TGridReTax::RunCard(int code, QDialog* card)
{
    // The card runs as the program's other modal windows do.
    if (card && !CardsNonModal)
        return RunModal(*card) == QDialog::Accepted;
    // A missing card and the non-modal mode are left to the base class; the modal branch above
    // reports success just when the dialog was accepted.
    return TGridTools::RunCard(code, card);
}

TFormReTax::TFormReTax(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormReTax"));
    SetBaseCaption(QStringLiteral("Перерасчет"));
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QHBoxLayout;
    auto* year = new TFldEdit(Body());
    year->setObjectName(QStringLiteral("EYear"));
    year->SetFieldName(QStringLiteral("iYear"));
    year->Required = true;
    auto* label = new QLabel(QStringLiteral("Год"), Body());
    label->setBuddy(year);
    top->addWidget(label);
    top->addWidget(year);
    top->addStretch();
    layout->addLayout(top);
    // No prefix here: this group edits the plain fields, the next one those beginning with "Re".
    reflected_ = ReTaxGroup(Body(), QStringLiteral(" Отражено в налоговой карточке "), QString());
    reflected_->setObjectName(QStringLiteral("GbReflected"));
    results_ = ReTaxGroup(Body(), QStringLiteral(" Результаты перерасчета "), QStringLiteral("Re"));
    results_->setObjectName(QStringLiteral("GbResults"));
    // The two groups share the height below the year evenly.
    layout->addWidget(reflected_, 1);
    layout->addWidget(results_, 1);
    // findChild without a name returns the group's first editor, Income, so Tab leads from the
    // year straight into the figures.
    setTabOrder(year, reflected_->findChild<TFldEdit*>());
    // Has to come after both groups are built: the search takes in nested widgets and finds the
    // year and all sixteen figures, but an editor added later would miss the filter.
    for (TFldEdit* edit : Body()->findChildren<TFldEdit*>())
        edit->installEventFilter(this);
    resize(420, 620);
}

bool TFormReTax::eventFilter(QObject* watched, QEvent* event)
{
    // The figures are typed one after another: Enter goes on to the next
    // (Shift+Enter back), whatever the program's Enter option says.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries KeypadModifier; with it masked out, both Enter keys
        // act alike.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            // True moves forward, false back. Returning true afterwards consumes the key, so
            // neither the editor nor a default button reacts to it. Ctrl+Enter and other
            // combinations go on to the base class.
            focusNextPrevChild(mods == Qt::NoModifier);
            return true;
        }
    }
    return TChildFormAvto::eventFilter(watched, event);
}
