#pragma once

#include "libmain/forms/gridtools.h"

class QAction;

// "События": the event log that the system's scripts write.
class TGridLwEvents : public TGridTools {
    Q_OBJECT

public:
    explicit TGridLwEvents(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
};

// "Последние запуски версий программ": the program log, as the last start of
// each program on each computer ("Последние", checked at first) or as every
// start.
class TGridLwPrograms : public TGridTools {
    Q_OBJECT

public:
    explicit TGridLwPrograms(QWidget* parent = nullptr);

    QAction* LastItem() const { return lastItem_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;

private:
    bool HasProgDate();

    QAction* lastItem_;
    int hasProgDate_ = -1; // not looked at yet
};

// "Версии": the minimum version of each program, which the payroll and
// income programs check at their start; the administrator adds, changes and
// deletes them in the card "Версия программы".
class TGridLwVersions : public TGridTools {
    Q_OBJECT

public:
    explicit TGridLwVersions(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void InitCardForm(int code, QDialog* card) override;

private:
    bool HasCheckP();
    int hasCheckP_ = -1;
};
