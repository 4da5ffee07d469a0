#pragma once

#include "admin/rights.h"
#include "libmain/forms/gridtools.h"

#include <QPointer>

#include <functional>

class QLineEdit;
class TFltExist;
class TLwQuery;
class TGridRightUsr;

// What the rights lists share: the rows of the list as rights, the marked
// ones (or the current one), and group rows drawn in bold.
class TGridRightsBase : public TGridTools {
    Q_OBJECT

public:
    explicit TGridRightsBase(QWidget* parent = nullptr);

    // Whether the session's login distributes the rights (administrators,
    // and users whose row says so).
    bool CanManageRights() const { return canManage_; }
    // The row as a right: Value from the field named valueField.
    TRightRow RowRight(int row, const QString& valueField) const;
    // The rows marked, in the order of the marks; the current one when at
    // most one is marked.
    QList<int> ChosenRows() const;
    int CurrentRow() const;
    QString RowText(int row, const QString& field) const;
    // Whether the row's cell of the field holds a list of values.
    bool ShowsValueList(int row, const QString& field) const;

protected:
    // Asks the value of the current right (or of the marked ones) in the
    // card; keys: the rights it goes to (those of the current one's kind
    // and list when several are marked). False when viewed or cancelled.
    bool AskChosenRights(bool view, const QString& valueField, QList<int>& keys, QString& value);
    // Runs the change on a query of the list's database: a refusal of the
    // server is shown and answers false; done, the marks are cleared.
    bool Write(const std::function<void(TLwQuery& query)>& change);

    bool canManage_ = false;
};

// "Доступы по умолчанию": the rights catalogue. Changes the default value
// of the current right, or of the marked rights of its kind and value list
// in one statement; deletes a right; "Изм.доступ" shows the right for every
// user; "Текст" puts the script that rebuilds the catalogue elsewhere into
// the SQL console. Read-only for a login that does not distribute rights.
class TGridDefRight : public TGridRightsBase {
    Q_OBJECT

public:
    explicit TGridDefRight(QWidget* parent = nullptr);

    QAction* BtnRightUsr() const { return btnRightUsr_; }
    QAction* BtnScript() const { return btnScript_; }
    TGridRightUsr* RightUsr() const { return rightUsr_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;

    bool ShowRightByUsers();
    void ShowScript();

private:
    bool ChangeDefault(bool view);
    bool DeleteRight();

    QAction* btnRightUsr_;
    QAction* btnScript_;
    QPointer<TGridRightUsr> rightUsr_;
};

// "Доступы пользователя: <name>": the catalogue with the values of one user
// or group. "Изменить" gives the current right (or the marked ones of its
// kind and list) a value; "По умолчанию" takes the own values away;
// "Максимальные значения" and "Минимальные значения" give the marked rights
// their greatest or least value.
class TGridUsrRight : public TGridRightsBase {
    Q_OBJECT

public:
    explicit TGridUsrRight(QWidget* parent = nullptr);

    void SetUser(int code, const QString& name);
    int UserCode() const { return code_; }

    QAction* BtnDefault() const { return btnDefault_; }
    QAction* ItemMax() const { return itemMax_; }
    QAction* ItemMin() const { return itemMin_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetOrderBy() override;
    bool ExecuteOperation(int code) override;

    bool Change(bool view);
    bool SetDefault();
    bool SetExtremes(bool greatest);

private:
    int code_ = 0;
    QAction* btnDefault_;
    QAction* itemMax_;
    QAction* itemMin_;
};

// "Доступ по пользователям": one right for every user and group, with the
// value that applies to each (own, else the group's, else the default).
// "Изменить" gives the current user (or the marked ones) a value of their
// own; "По умолчанию" takes it away.
class TGridRightUsr : public TGridRightsBase {
    Q_OBJECT

public:
    explicit TGridRightUsr(QWidget* parent = nullptr);

    void SetRight(const TRightRow& right, const QString& path, const QString& name);
    const TRightRow& Right() const { return right_; }
    QLineEdit* EPath() const { return ePath_; }
    QLineEdit* EName() const { return eName_; }
    QLineEdit* EDefVal() const { return eDefVal_; }
    QAction* BtnDefault() const { return btnDefault_; }
    // "Есть вх.идентификатор", on at the start.
    TFltExist* LoginFilter() const { return loginFilter_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;

    bool Change(bool view);
    bool SetDefault();

private:
    QList<int> ChosenCodes() const;

    TFltExist* loginFilter_;

    TRightRow right_;
    QString path_;
    QString name_;
    QLineEdit* ePath_;
    QLineEdit* eName_;
    QLineEdit* eDefVal_;
    QAction* btnDefault_;
};
