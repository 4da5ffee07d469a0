#pragma once

#include "libmain/forms/sellstform.h"

#include <QHash>

struct TIncCfgRec;

// "Настройка": the members of a configuration group ticked in the list of
// the catalogue rows of the group's member kind, each row "<code> <name>"
// with the code in seven places.
class TRecCfgForm : public TSelLstForm {
    Q_OBJECT
public:
    explicit TRecCfgForm(QWidget* parent = nullptr);

    void FormatItem(int code, const QString& name, QString& caption) override;
    // The rows of the group's member kind, the group's members ticked.
    void SetGroup(const TIncCfgRec& group);

private:
    QHash<int, QString> shifrs_;
    QLabel* groupName_;
};

// Shows the form for the group; on OK the ticked codes replace the group's
// members (saving them is the caller's: TIncCfgRec::Save). True on OK.
bool SetupGroupForm(TIncCfgRec& group, QWidget* parent = nullptr);
