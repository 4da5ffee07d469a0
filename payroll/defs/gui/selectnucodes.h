#pragma once

#include "libmain/forms/sellstform.h"
#include "payroll/core/zpnutypes.h"

// The chooser of codes: each row the code left-aligned in seven places and
// its name; a choice of 512 characters or more is refused and the window
// stays open.
class TFormSelectNU : public TSelLstForm {
    Q_OBJECT
public:
    explicit TFormSelectNU(QWidget* parent = nullptr);

    void FormatItem(int code, const QString& name, QString& caption) override;
    bool CollectSelection() override;
};

// Lets the user fix a typed list of codes. Unless alwaysShow, a text that is
// no comma list is refused with a message (false), and a text whose codes
// all exist and are allowed (in allowed when given, else of a type of types,
// 1 to 4 when empty) is accepted as it is; otherwise the chooser opens with
// the allowed codes left marked. True with codes := the accepted text.
bool SelectNuCodes(const QString& caption, bool alwaysShow, QString& codes, const QString& allowed = QString(),
                   TNuTypeSet types = 0);
