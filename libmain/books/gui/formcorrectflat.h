#pragma once

#include "libmain/books/gui/flatwindows.h"
#include "libmain/refs/gui/formcorrectref.h"
#include "libmain/refs/gui/formfindref.h"
#include "libmain/refs/gui/formmergeref.h"
#include "libmain/refs/gui/gridrefdst.h"

#include <QList>

#include <functional>

// The persons a consolidation starts from: only the codes handed in while
// there are any, one row chosen at a time, no utilities.
class TGridFlatSrc : public TGridFlat {
    Q_OBJECT

public:
    explicit TGridFlatSrc(QWidget* parent = nullptr);
    void SetCodes(const QList<int>& codes);
    const QList<int>& Codes() const { return codes_; }
    QString GetWhere() override;

private:
    QList<int> codes_;
};

// The persons found as candidates, with address, document, phone and
// personal account where the table keeps them.
class TGridFlatDst : public TGridRefDst {
    Q_OBJECT

public:
    explicit TGridFlatDst(QWidget* parent = nullptr);
    QString GetSelectFields() override;
    void GetColumnDefs(QStringList& lines) override;
};

// "Критерии нахождения физ.лица": the full name with its match option where
// the book keeps one name, otherwise family, first name and patronymic;
// then address, document and phone. At least one criterion.
class TFormFindFlat : public TFormFindRef {
    Q_OBJECT

public:
    explicit TFormFindFlat(QWidget* parent = nullptr);
    QWidget* PFio() const { return pFio_; }
    QWidget* PName() const { return pName_; }
    void BindControls() override;

private:
    QWidget* pFio_;
    QWidget* pName_;
};

// The merge of persons: names, address, document, phone and the personal
// account, field by field.
class TFormMergeFlat : public TFormMergeRef {
    Q_OBJECT

public:
    explicit TFormMergeFlat(QWidget* parent = nullptr);

protected:
    void GetMergeFields(QStringList& fields) override;
};

// "Сведение справочника" of the individuals.
class TFormCorrectFlat : public TFormCorrectRef {
    Q_OBJECT

public:
    explicit TFormCorrectFlat(QWidget* parent = nullptr);
    void SetCodes(const QList<int>& codes) override;
    TGridFlatSrc* FlatSource() const;

protected:
    TGridSpr* CreateSourceList() override { return new TGridFlatSrc(this); }
    TGridRefDst* CreateDestList() override { return new TGridFlatDst(this); }
    TChildFormAvto* CreateSearchForm() override { return new TFormFindFlat(this); }
    TFormMergeRef* CreateMergeForm() override { return new TFormMergeFlat(this); }
    QString GetSearchWhere() override;
    void AfterCreateLists() override;
};

// The condition "WHERE ..." that finds persons sharing the chosen values of
// the person (valueOf gives them by column): the full name by the option
// (0 starts with, 1 ends with, 2 contains, 3 equals) where the book keeps
// one (FIOExists), the other texts equal. Empty without a criterion.
struct TFlatCriteria {
    bool FIO = false;
    bool Family = false;
    bool Name = false;
    bool Patronymic = false;
    bool Address = false;
    bool Passport = false;
    bool Phone = false;
    bool FIOExists = false;
    int FIOOpt = 3;
};
QString FlatSearchWhere(const TFlatCriteria& criteria, const std::function<QString(const QString& column)>& valueOf);
