#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// The login dialog "Вход в систему": the user's name (with the recent users
// in its drop-down when GlbPasswordSelectUsers is on), the password (shown as
// "*", never stored anywhere by the dialog) and, when shown, the alias with a
// button to edit the alias list. Child widgets carry the component names
// (PTop, EName, EPassword, EAlias, BtnEdit, BtnOk, BtnCancel).
class TPasswordDlg : public QDialog {
    Q_OBJECT

public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    // Programs that keep one login per workstation lock a filled-in name;
    // the hidden switch "Pemral" unlocks it.
    static inline bool LockName = false;

    QString Name() const;
    void SetName(const QString& name);
    QString Password() const;
    QString Alias() const;
    void SetAlias(const QString& alias);
    // Fills the name's drop-down (in order).
    void SetUserNames(const QStringList& names);

    // Shows or hides the alias field and its button and fits the top panel.
    void SetAliasVisible(bool visible);
    bool AliasVisible() const { return aliasVisible_; }
    // The alias drop-down: the alias names, sorted.
    void FillAliases();

public slots:
    // OK: a shown alias must exist ("Нет алиаса: " + the alias), else refused.
    void OkClick();
    void BtnEditClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool aliasVisible_ = true;
    QWidget* pTop_;
    QComboBox* eName_;
    QLineEdit* ePassword_;
    QLabel* lAlias_;
    QComboBox* eAlias_;
    QToolButton* btnEdit_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};

// The login dialog of the login step: caption (empty: "Вход в систему"),
// userNames the comma list in (the first name proposed) and the chosen name
// out. False when the dialog was not confirmed.
bool ShowLoginDialog(bool withAlias, QString& alias, const QString& caption, QString& password, QString& userNames);
