#pragma once

#include "libmain/filter/fltfield.h"

// A group of sub-fields that together form one condition: applied to the
// main query itself (SelectInJoin, the query must then know RelTab as a
// table or alias) or through a sub-select on the related table RelTab.
// Every sub-field is qualified with RelTab. The group is on exactly when one
// of its sub-fields is on.
class TFltLook : public TFltField {
public:
    explicit TFltLook(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltLook"); }

    QString RelTab() const { return relTab_; }
    void SetRelTab(const QString& table);
    // The column of RelTab the sub-select returns.
    QString RelFld;
    bool SelectInJoin = true;
    // The sub-conditions are joined by OR instead of AND.
    bool WithOR = false;
    // WithOR belongs to the saved state.
    bool SaveWithOR = true;

    QString GetRowText(int row) const override;
    QString GetCondition() override;
    void SetIsOn(bool on) override;
    QString GetCaptionText() override;
    bool SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines, bool& partial) override;
    // The group's own fixed condition, then each sub-field's.
    QString GetAllFixSQL() override;

private:
    QString relTab_;
};
