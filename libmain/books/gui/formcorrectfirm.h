#pragma once

#include "libmain/books/gui/firmwindows.h"
#include "libmain/refs/gui/formcorrectref.h"
#include "libmain/refs/gui/formfindref.h"
#include "libmain/refs/gui/formmergeref.h"
#include "libmain/refs/gui/gridrefdst.h"

#include <QList>

// The firms a consolidation starts from: only the codes handed in while
// there are any, one row chosen at a time, no utilities.
class TGridFirmSrc : public TGridFirm {
    Q_OBJECT

public:
    explicit TGridFirmSrc(QWidget* parent = nullptr);
    void SetCodes(const QList<int>& codes);
    const QList<int>& Codes() const { return codes_; }
    QString GetWhere() override;

private:
    QList<int> codes_;
};

// The firms found as candidates, with their taxpayer numbers and bank;
// imported rows green, unregistered ones in italics.
class TGridFirmDst : public TGridRefDst {
    Q_OBJECT

public:
    explicit TGridFirmDst(QWidget* parent = nullptr);
    QString GetSelectFields() override;
    void AddSqlLines(QStringList& sql) override;
    void GetColumnDefs(QStringList& lines) override;

private:
    bool Has(const QString& column) const;
    int FieldOf(const QString& name) const;
};

// "Критерии нахождения юр.лица": which values of the firm the found firms
// must share, and how the name must match. At least one criterion.
class TFormFindFirm : public TFormFindRef {
    Q_OBJECT

public:
    explicit TFormFindFirm(QWidget* parent = nullptr);
    QButtonGroup* NameOpt() const { return MatchOpt(); }
};

// The merge of firms: their requisites, field by field.
class TFormMergeFirm : public TFormMergeRef {
    Q_OBJECT

public:
    explicit TFormMergeFirm(QWidget* parent = nullptr);

protected:
    void GetMergeFields(QStringList& fields) override;
};

// "Сведение юр.лиц".
class TFormCorrectFirm : public TFormCorrectRef {
    Q_OBJECT

public:
    explicit TFormCorrectFirm(QWidget* parent = nullptr);
    // The firms to start from (empty: all).
    void SetCodes(const QList<int>& codes) override;
    TGridFirmSrc* FirmSource() const;

protected:
    TGridSpr* CreateSourceList() override { return new TGridFirmSrc(this); }
    TGridRefDst* CreateDestList() override { return new TGridFirmDst(this); }
    TChildFormAvto* CreateSearchForm() override { return new TFormFindFirm(this); }
    TFormMergeRef* CreateMergeForm() override { return new TFormMergeFirm(this); }
    QString GetSearchWhere() override;
    void AfterCreateLists() override;
};

// The condition "WHERE ..." that finds firms sharing the chosen values of
// the firm: the name by the option (0 starts with, 1 ends with, 2 contains,
// 3 equals; the firm's own % and _ match themselves), the taxpayer number,
// registration code and account equal. Empty without a criterion.
struct TFirmCriteria {
    bool Name = false;
    bool INN = true;
    bool KPP = false;
    bool Account = false;
    int NameOpt = 3;
};
QString FirmSearchWhere(const TFirmCriteria& criteria, const QString& name, const QString& inn, const QString& kpp,
                        const QString& account);
