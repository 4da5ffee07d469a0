#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

// "Выберите таблицу": the tables of a database to choose one of (a double
// click or OK), or to tick several of. Runs through the framework's modal
// seam (modalrunner.h).
class TTableChooser : public QDialog {
    Q_OBJECT

public:
    TTableChooser(const QStringList& names, bool multiple, const QString& start, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    // The tables ticked, in the order they were ticked; the current one when
    // none is (multiple), or the current one.
    QStringList Chosen() const;

private:
    QListWidget* list_;
    bool multiple_;
    QStringList ticked_;
};

// Runs the chooser; false when it was cancelled or nothing came of it.
bool ChooseTables(QWidget* parent, const QStringList& names, bool multiple, const QString& start, QStringList& chosen);
