#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/sqlexec/gui/formsqlexec.h"

class QComboBox;
class QPushButton;

// "Полезные запросы": the saved queries with their theme and the first
// characters of their text.
class TGridSqlRef : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridSqlRef(QWidget* parent = nullptr);

    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void GetColumnDefs(QStringList& lines) override;
    void GetOrderItems(QStringList& items) override;
};

// The card of a saved query: code, name, group, the theme (required) and
// "SQL Запрос", which edits the text in the script window. A new query is
// saved before its text is edited, so that the text has a row to go to.
class TFormSqlRef : public TFormRef {
    Q_OBJECT

public:
    explicit TFormSqlRef(QWidget* parent = nullptr);

    QComboBox* ETheme() const { return eTheme_; }
    QPushButton* BtnSql() const { return btnSql_; }
    // The text was saved from the script window: the card counts as saved
    // and "Отказ" stays disabled.
    bool TextSaved() const { return textSaved_; }

    void SetupControls() override;
    void ApplyModeToControls() override;
    void UpdateButtons() override;
    bool CanSave() override;
    // "SQL Запрос"; true when the script window saved the text.
    bool BtnSqlClick();

private:
    QComboBox* eTheme_;
    QPushButton* btnSql_;
    bool textSaved_ = false;
};

// "Скрипт": the SQL console over one saved query's text. In view and delete
// mode the text is read-only, nothing runs, and "Сохранить в базе" saves to
// a file; otherwise it writes the text into the query's row.
class TformSqlEdit : public TformSqlExec {
    Q_OBJECT

public:
    // save: how the text reaches the query's row (the card's record keeps
    // its version so); empty: written by the key.
    TformSqlEdit(const QString& database, int id, const QString& name, int mode,
                 std::function<bool(const QString& text)> save = {}, QWidget* parent = nullptr);

    QAction* NSaveDb() const { return nSaveDb_; }
    bool SavedInDb() const { return savedInDb_; }
    // "Сохранить в базе"; false when not written (the user was told why).
    bool nSaveDbClick();
    // Closing with changes asks whether to save them first.
    void reject() override;

protected:
    void FormShow() override;

private:
    bool Editable() const;

    QString database_;
    QString caption_;
    int id_;
    int mode_;
    std::function<bool(const QString& text)> save_;
    QAction* nSaveDb_;
    bool savedInDb_ = false;
};

// Edits the saved query's text in the script window; true when the text was
// saved in the database.
bool EditSqlRefScript(QWidget* parent, const QString& database, int id, const QString& name, int mode,
                      const std::function<bool(const QString& text)>& save = {});

// Makes the saved queries' list and card known by name.
void RegisterSqlRefWindows();
