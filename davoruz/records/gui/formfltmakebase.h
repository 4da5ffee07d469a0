#pragma once

#include "libmain/forms/childformavto.h"

class TDBFlt;
class TFltForm;
class TFltZpPlaces;

namespace davoruz {

// What the generation dialogs of the personal records share: a filter
// ("Фильтр") on the payroll's people shown above "Выполнить", the clerk's
// calculation place offered in it. "Выполнить" runs the generation with
// the filter's condition; a failure is shown and keeps the dialog open
// (the generation is one transaction and writes nothing then), success
// keeps the filter's configuration for the next time.
class TFormFltMakeBase : public TChildFormAvto {
    Q_OBJECT

public:
    ~TFormFltMakeBase() override;

    TDBFlt* Filter() const { return filter_; }
    TFltForm* FilterForm() const { return fltForm_; }
    TFltZpPlaces* FltPlace() const { return fltPlace_; }

    bool CheckAll() override;
    QString GetOkCaption() const override { return QStringLiteral("Выполнить"); }

protected:
    TFormFltMakeBase(const QString& objectName, const QString& caption, const QString& filterName, QWidget* parent);
    // The place field on column; call it while adding the fields.
    void AddPlaceField(const QString& column);
    // Shows the filter once its fields are added; the clerk's place is set
    // in the place field, switched on or only offered.
    void ShowFilter(bool placeOn);
    // The generation over the filter's condition; throws on failure.
    virtual void RunPass(const QString& filterSql) = 0;
    // After a generation that succeeded.
    virtual void AfterPass() {}

private:
    TDBFlt* filter_ = nullptr;
    TFltForm* fltForm_ = nullptr;
    TFltZpPlaces* fltPlace_ = nullptr;
};

} // namespace davoruz
