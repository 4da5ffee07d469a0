/*
 * Builds a group filter field out of two text fields and one selection from a reference book, and
 * forwards the group's own properties to them. The book number and the column names live in the
 * sub-fields alone, so getters and setters work on the same place. The sub-fields' names follow
 * the group's object name through a signal.
 */
#include "libmain/filter/fltspr.h"

#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltstring.h"
#include "libmain/refs/customref.h"

TFltSpr::TFltSpr(QObject* owner) : TFltLook(owner)
{
    visible_ = true;
    const auto text = [this](const QString& title) {
        auto* field = new TFltString(this);
        field->SetTitle(title);
        field->SetOptions(TFltStrOptions(fsoSubMStr) | fsoAstAsLike);
        field->SetParentField(this);
        field->SetIsOn(false);
        return field;
    };
    // The shifr is chosen through the book; the name is the user's to type.
    shifr_ = text(QStringLiteral("Шифр"));
    shifr_->SetUsrEdit(false);
    name_ = text(QStringLiteral("Наименование"));
    code_ = new TFltSelect(this);
    code_->SetTitle(QStringLiteral("Из справочника"));
    code_->SetParentField(this);
    code_->SetIsOn(false);
    // The signal below reports later changes only, so the names for the present one are given
    // here.
    NameSubFields(Name());
    // The sub-fields carry the group's name in theirs, also after a rename.
    QObject::connect(this, &QObject::objectNameChanged, this, [this](const QString& name) { NameSubFields(name); });
}

void TFltSpr::NameSubFields(const QString& name)
{
    shifr_->SetName(name + QStringLiteral("_Shifr"));
    name_->SetName(name + QStringLiteral("_Name"));
    code_->SetName(name + QStringLiteral("_Code"));
}

int TFltSpr::SysNo() const
{
    return code_->SprNum();
}

void TFltSpr::SetSysNo(int number)
{
    code_->SetSprNum(number);
    // Ref() is asked after the number is set; with no book the choice is single.
    code_->SetMultiSelected(code_->Ref() && code_->Ref()->MultiSelect);
}

QString TFltSpr::CodeFieldName() const
{
    return code_->FieldName();
}

void TFltSpr::SetCodeFieldName(const QString& name)
{
    code_->SetFieldName(name);
}

QString TFltSpr::NameFieldName() const
{
    return name_->FieldName();
}

void TFltSpr::SetNameFieldName(const QString& name)
{
    name_->SetFieldName(name);
}
