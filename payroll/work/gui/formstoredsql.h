#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "payroll/work/storedsql.h"
#include "platform/datetime.h"

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QComboBox;
class TMonthYearEdit;

// The SQL console over a stored text: any edit marks it changed, and closing
// it changed asks whether to save ("Да" saves, "Нет" drops the edit,
// "Отмена" keeps the console open).
class TFormStoredSqlConsole : public TformSqlExec {
    Q_OBJECT
public:
    TFormStoredSqlConsole(const QString& text, const QString& hint, const QString& caption,
                          std::function<void(const QString&)> save, QWidget* parent = nullptr);
    bool Changed() const { return changed_; }
    void done(int result) override;

private:
    QString caption_;
    std::function<void(const QString&)> save_;
    bool changed_ = false;
};

// A window that runs an SQL text administrators keep under a reserved code,
// after putting the window's values in place of its "<#Name>" parameters.
// "Выполнить" runs it, "Выйти" leaves. Administrators edit the text in the
// SQL console ("Утилиты" / "Редактировать SQL") and look at it with the
// values in place ("Текст SQL"). A window whose text is missing for a user
// who may not write one only shows itself, captioned "(Нет SQL)".
class TFormStoredSql : public TChildFormAvto {
    Q_OBJECT
public:
    TFormStoredSql(int sqlCode, const QString& caption, const QString& paramsHint, QWidget* parent = nullptr);

    int SqlCode() const { return sqlCode_; }
    const QString& SqlBody() const { return body_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    QAction* EditSqlItem() const { return editSql_; }
    QAction* ShowSqlItem() const { return showSql_; }

    QString GetBaseCaption() const override { return caption_; }
    QString GetModeCaption() const override { return QString(); }
    void ApplyModeToControls() override;
    bool CheckAll() override;

    // The text's parameters as the window's controls give them now.
    virtual TStoredSqlParams Params() const = 0;

    // "Редактировать SQL": the console over the stored text; a saved edit
    // becomes the window's text at once.
    void EditSql();
    // "Текст SQL": the console over the expanded text, saved nowhere.
    void ShowSqlText();

    // Whether the current user is an administrator of the database.
    static bool IsAdmin();

protected:
    // Reads the stored text; with a default text a missing row is stored
    // from it first. Without a text and without the right to write one the
    // window only shows itself.
    void LoadSql(const QString& defaultText = QString());
    // Why the text may not run now ("" when it may): "Нет запроса" for an
    // empty text.
    virtual QString Refusal();
    // Runs the expanded text; false keeps the window open.
    virtual bool Run() = 0;
    // A month editor of the window, starting at the month given.
    TMonthYearEdit* AddMonth(const char* name, const QString& caption, TDateTime month);

    QWidget* Fields() const { return fields_; }

private:
    int sqlCode_;
    QString caption_;
    QString paramsHint_;
    QString body_;
    QMenuBar* menuBar_;
    QAction* editSql_;
    QAction* showSql_;
    QWidget* fields_;
};

// "Пересчет Основного дохода": the stored text −2 over a range of months.
class TFormRecalcOsnDox : public TFormStoredSql {
    Q_OBJECT
public:
    explicit TFormRecalcOsnDox(QWidget* parent = nullptr);
    TMonthYearEdit* EMinMY() const { return eMinMY_; }
    TMonthYearEdit* EMaxMY() const { return eMaxMY_; }
    TStoredSqlParams Params() const override;

protected:
    bool Run() override;

private:
    TMonthYearEdit* eMinMY_;
    TMonthYearEdit* eMaxMY_;
};

// "Проверка незакрытых расчетов": the stored text −3 (stored from its
// default text the first time) over a month and a place; what its last
// batch answers is shown as "Список расчетов".
class TFormChkClc : public TFormStoredSql {
    Q_OBJECT
public:
    explicit TFormChkClc(QWidget* parent = nullptr);
    TMonthYearEdit* EMY() const { return eMY_; }
    QComboBox* EPlace() const { return ePlace_; }
    TStoredSqlParams Params() const override;

protected:
    bool Run() override;

private:
    TMonthYearEdit* eMY_;
    QComboBox* ePlace_;
};

// The report window of rows the program lists (the unclosed calculations,
// the state of the calculations); shown modally through the dialog seam.
void ShowRowsReport(const QString& title, const QStringList& headers, const QList<QStringList>& rows);
