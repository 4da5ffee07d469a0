#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/core/zpnutypes.h"

#include <QHash>
#include <QList>

class QLineEdit;
class QTabWidget;
class QToolButton;
class TRecArmSection;

// What a role of a settings section holds and how it is chosen.
enum class TRoleKind {
    // An integer key typed as is (a code, a characteristic, a category).
    Key,
    // A comma list of codes, chosen through SelectNuCodes.
    CodeList,
    // The ID of a summation list, shown by its shifr and chosen from the list
    // of summation lists.
    SumList,
};

struct TRoleDef {
    const char* key;
    const char16_t* caption;
    TRoleKind kind = TRoleKind::Key;
    // For code lists: the chooser's caption and the types it offers.
    const char16_t* selectCaption = nullptr;
    TNuTypeSet types = 0;
};

struct TRolePage {
    const char16_t* caption;
    QList<TRoleDef> roles;
};

// The dialog over the roles of a settings section: each role an editor on
// its page. The editors are the working copy: the section changes only when
// the dialog is accepted, and is then written. The roles another user saved
// meanwhile are taken over; a role changed here and there refuses the save,
// showing the other user's value.
class TFormRoleSet : public TChildFormAvto {
    Q_OBJECT

public:
    TFormRoleSet(TRecArmSection& section, const QList<TRolePage>& pages, QWidget* parent = nullptr);

    QLineEdit* Editor(const QString& key) const { return editors_.value(key); }
    QToolButton* Button(const QString& key) const { return buttons_.value(key); }
    QTabWidget* Pages() const { return pages_; }

    QString GetBaseCaption() const override { return windowTitle(); }
    void BindControls() override;
    bool CanSave() override { return true; }
    bool ApplyRec(int state, TTableRec* rec) override;

    // The chooser of a role (its button, or leaving a code list with a
    // changed text); true when the editor took a new value.
    bool ChooseRole(const QString& key, bool alwaysShow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Extra values the dialog shows besides the section's fields.
    virtual void BindExtra() {}
    virtual void ApplyExtra() {}

    QWidget* Page(int index) const;
    QLineEdit* AddExtraKey(int page, const QString& key, const QString& caption);

private:
    void ShowSumListShifr(const QString& key);
    // A role's value as the section stores it ("0" for no key, a list's ID).
    QString StoredText(const TRoleDef& role) const;
    QString TypedText(const TRoleDef& role) const;
    void ShowRole(const TRoleDef& role, const QString& text);

    TRecArmSection& section_;
    QList<TRoleDef> roles_;
    QTabWidget* pages_;
    QHash<QString, QLineEdit*> editors_;
    QHash<QString, QToolButton*> buttons_;
    QHash<QString, QString> checked_;
    // The IDs behind the summation-list editors, which show shifrs.
    QHash<QString, int> listIds_;
    // What each role held when the dialog showed it: a role another user
    // changed meanwhile is not overwritten unseen.
    QHash<QString, QString> shown_;
};

// "Соответствия кодов дополнительных признаков" over section "Prz", with the
// federal budget of the report settings on its first page.
class TPrzSetForm : public TFormRoleSet {
    Q_OBJECT
public:
    explicit TPrzSetForm(QWidget* parent = nullptr);

protected:
    void BindExtra() override;
    void ApplyExtra() override;

private:
    QLineEdit* budget_;
};

// "Соответствия кодов Н/У" over section "NU".
class TFormNUSet : public TFormRoleSet {
    Q_OBJECT
public:
    explicit TFormNUSet(QWidget* parent = nullptr);
};

// Runs the dialog of the section's roles; true when accepted (the section
// is then saved).
bool EditPrzRoles();
bool EditNuRoles();
