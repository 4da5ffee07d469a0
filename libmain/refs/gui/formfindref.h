#pragma once

#include "libmain/forms/childformavto.h"

#include <QList>

class QButtonGroup;
class QCheckBox;
class QGridLayout;

// A criteria dialog of a consolidation: which values of the source row the
// found rows must share ("Должны сопадать..."), one check box per field of
// the search record, and how a text must match ("Слева", "Справа",
// "Подстрока", "Равенство"), offered while its box is ticked. OK ("Найти")
// needs one ticked box among those the dialog shows, and writes the boxes
// and the option back to the record; the dialog writes to no table.
class TFormFindRef : public TChildFormAvto {
    Q_OBJECT

public:
    TFormFindRef(QWidget* parent, const QString& caption);

    // The box of the search record's field; nullptr for none.
    QCheckBox* Criterion(const char* field) const;
    QButtonGroup* MatchOpt() const { return matchOpt_; }

    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;

protected:
    // A panel of the body, with a grid for its boxes.
    QWidget* AddPanel(const char* name);
    QCheckBox* AddCriterion(QWidget* panel, int row, const char* field, const char* box, const QString& caption);
    // The match options, kept in the record's field, beside the panel's
    // boxes; enabled while tiedTo is ticked.
    void AddMatchOptions(QWidget* panel, const char* name, const char* field, QCheckBox* tiedTo);

private:
    struct Box {
        QString field;
        QCheckBox* box;
    };
    static QGridLayout* GridOf(QWidget* panel);
    void UpdateMatchOpt();

    QList<Box> boxes_;
    QString optField_;
    QButtonGroup* matchOpt_ = nullptr;
    QWidget* matchOptBox_ = nullptr;
    QCheckBox* tiedTo_ = nullptr;
};
