#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TCustomRef;
class TRefListClass;

// The class that serves a registered number: makes a book of that class for
// a session's list with the registered name and caption (see RefClassOf).
using TRefClassFactory = std::function<TCustomRef*(TRefListClass* list, const QString& name, const QString& caption)>;

// One registered description of a reference book.
class TRefRegItem {
public:
    TRefClassFactory RefClass; // empty until a class is attached
    int Number = 0;            // never 0, unique in the registry
    QString Name;              // compared without regard to case
    QString Caption;
};

// The global registry of reference-book descriptions. Units that define
// books register their numbers and attach their classes while the program
// initialises, before any session exists; a description registered by one
// unit may be served by a class attached later by another.
class TRefRegList {
public:
    TRefRegList() = default;
    TRefRegList(const TRefRegList&) = delete;
    TRefRegList& operator=(const TRefRegList&) = delete;

    // Throws Exception "Ошибка регистрации описания справочника с номером: N!"
    // for 0 or a number already registered.
    TRefRegItem* Register(int number, const QString& name, const QString& caption);
    // Throws Exception "Описание справочника с номером: N\r не найдено!" for
    // an unregistered number.
    void SetRefClass(const TRefClassFactory& refClass, int number);
    TRefRegItem* FindByNumber(int number) const;        // nullptr when absent
    TRefRegItem* FindByName(const QString& name) const; // case ignored; nullptr when absent
    // Throws Exception "Справочник с номером N не зарегистрирован".
    TRefRegItem* ItemByNumber(int number) const;
    TRefRegItem* GetItem(int index) const { return items_.at(index).get(); }
    int Count() const { return int(items_.size()); }
    // Removes a description (tests and unloading units).
    void Unregister(int number);

private:
    QList<std::shared_ptr<TRefRegItem>> items_;
};

// The one registry of the program, created on first use.
TRefRegList& RefRegList();
