#pragma once

#include <QSet>

#include <initializer_list>

class QWizard;

// Titles every step of an order wizard "Шаг № n", n counting the steps in
// their order from 1 and skipping the pages the wizard leaves out (their
// titles are emptied). The wizards call it when they are made and whenever
// they leave pages out or take them back.
void NumberWizardSteps(QWizard& wizard, const QSet<int>& skippedPages = {});

// The look every order wizard shares: the classic style, no "Назад" on the
// first step, and the buttons "Назад", "Далее", "OK" and "Отказ" with their
// hints and the names the tests and the user settings know them by.
void SetUpOrderWizard(QWizard& wizard);

class QFormLayout;
class QWidget;
class QWizardPage;
class QKeyEvent;

// The order's own fields on a wizard's first step: "Приказ №", "от" and
// "Действует с" (required), "по" and "Комментарий"; the layout is returned
// for the rows a wizard adds.
QFormLayout* AddOrderFields(QWidget* page);

// A row of a card's step: a field holding a code of a numbered book.
struct TBookRow {
    const char* caption;
    const char* name;
    const char* field;
    int book;
    bool required;
};
// Adds the rows to the form, their editors on page.
void AddBookRows(QFormLayout* form, QWidget* page, std::initializer_list<TBookRow> rows);

// A wizard step with its subtitle, named for the tests and settings.
QWizardPage* NewWizardPage(const QString& subtitle, const char* name);
// The last step of an order wizard: the subtitle and the text "lFinish".
QWizardPage* NewFinishPage(const QString& subtitle, const QString& text);

// Asks the clerk on the last step whether the order may be written; true
// on "Да".
bool ConfirmOrderEntry();
// F10 cancels an order wizard as "Отказ" does; true when the key was used.
bool CancelOnF10(QWizard& wizard, QKeyEvent* event);

#include <QObject>

#include <functional>
#include <memory>

class QLabel;
class TLwQuery;
class TTableRec;

// "Работник" of an order wizard: a payroll employee, typed by his key or
// chosen from the book, with his name beside it.
class TWizEmpField : public QObject {
    Q_OBJECT

public:
    TWizEmpField(QWidget* parent, const QString& databaseName);
    ~TWizEmpField() override;

    // The row the form puts under the caption "Работник".
    QWidget* Box() const { return box_; }
    // Binds the row to its own record again, after the page it stands on
    // was bound to the order.
    void Bind();
    void SetEmployee(int key);
    int Employee() const;
    // The key is of an existing card.
    bool Found() const { return found_; }
    // Runs after the employee changed (the name shown already).
    std::function<void()> OnChange;

private:
    void Show();

    std::unique_ptr<TTableRec> choice_;
    std::unique_ptr<TLwQuery> query_;
    QWidget* box_ = nullptr;
    QLabel* fio_ = nullptr;
    bool found_ = false;
};
