/*
 * Shared base of the tax cards that show a month list. A derived card first makes both choices,
 * then calls BindMonthList and after it LoadMonthList; the pointers set by the earlier steps are
 * used later without a check. When a choice changes, the pages first hand over what was typed,
 * then the list is switched, and then the pages are shown anew.
 */
#include "davoruz/cards/gui/monthcardform.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/inclst.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/coubranches.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

int MonthCardInt(const TTableRec* rec, const char* name)
{
    // A missing record or field gives 0, so CardKey and Year can be called at any time.
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

} // namespace

TMonthCardForm::TMonthCardForm(QWidget* parent, const char* name, const QString& caption, int width, int height)
    : TIncCardForm(parent)
{
    setObjectName(QString::fromLatin1(name));
    SetBaseCaption(caption);
    LockEnabled = true;
    resize(width, height);
    body_ = new QVBoxLayout(Body());
}

QComboBox* TMonthCardForm::MakeSourceChoice()
{
    cbSrcId_ = new QComboBox(Body());
    cbSrcId_->setObjectName(QStringLiteral("cbSrcId"));
    cbSrcId_->addItems({QStringLiteral("Данные из вагебука"), QStringLiteral("Данные введенные вручную"),
                        QStringLiteral("Суммарные данные")});
    return cbSrcId_;
}

QComboBox* TMonthCardForm::MakeBranchChoice()
{
    // Lookup lines have the form name;code: the first part is shown, the rest is kept as the
    // item's number for RegChanged.
    eReg_ = new QComboBox(Body());
    eReg_->setObjectName(QStringLiteral("EReg"));
    // The branches the user may see, all of them (no branch) first.
    for (const QString& line : CouLookupItems(0, 0, true, false, false))
        eReg_->addItem(line.section(u';', 0, 0), line.section(u';', 1).toInt());
    return eReg_;
}

void TMonthCardForm::BindMonthList(TCustomIncLst& list, int source)
{
    list_ = &list;
    // Set before the signals are connected, so the starting choice does not run SourceChanged on
    // pages that may not be ready.
    cbSrcId_->setCurrentIndex(source);
    list.SourceMode = source;
    list.RegFilter = 0;
    list.UserReg = CurCou();
    connect(cbSrcId_, &QComboBox::currentIndexChanged, this, &TMonthCardForm::SourceChanged);
    connect(eReg_, &QComboBox::currentIndexChanged, this, &TMonthCardForm::RegChanged);
}

void TMonthCardForm::LoadMonthList()
{
    const TIncMainPars& pars = IncMainParams();
    // With 5 as the current month, a card of the current year stops at May; another year or a
    // month below 1 gives 12. The limit is set before SetCard so that it already applies there.
    list_->MonthLimit = Year() == pars.Year && pars.Month >= 1 ? pars.Month : 12;
    list_->SetCard(CardKey());
}

int TMonthCardForm::CardKey() const
{
    return MonthCardInt(GetRec(), "CardKey");
}

int TMonthCardForm::Year() const
{
    return MonthCardInt(GetRec(), "iYear");
}

void TMonthCardForm::SourceChanged(int index)
{
    if (list_->SourceMode == index)
        return;
    // Typed figures belong to the old source and must be stored before SourceMode changes.
    KeepMonthPages();
    list_->SourceMode = index;
    ShowMonthPages();
}

void TMonthCardForm::RegChanged(int index)
{
    const int code = eReg_->itemData(index).toInt();
    if (list_->RegFilter == code)
        return;
    // Same order as for the source: what was typed belongs to the previous branch.
    KeepMonthPages();
    list_->RegFilter = code;
    ShowMonthPages();
}

TFldEdit* TMonthCardForm::FieldEdit(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new TFldEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

void TMonthCardForm::AddRow(QGridLayout* grid, int row, int column, const QString& caption, QWidget* editor)
{
    auto* label = new QLabel(caption, editor->parentWidget());
    label->setBuddy(editor);
    grid->addWidget(label, row, column);
    grid->addWidget(editor, row, column + 1);
}
