/*
 * Settles a typed comma list of codes, opening a modal chooser only when the filter drops some of
 * the codes or the caller asks for the window. Parsing, filtering and the chooser's SQL come from
 * the nucodetext functions, which are given the same allowed list and types. The caller's codes
 * change only on a true return.
 */
#include "payroll/defs/gui/selectnucodes.h"

#include "libmain/containers/intconv.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/defs/nucodetext.h"
#include "platform/dialogs.h"

#include "libmain/comp/modalrunner.h"

#include <QPushButton>

TFormSelectNU::TFormSelectNU(QWidget* parent) : TSelLstForm(parent)
{
    setObjectName(QStringLiteral("FormSelectNU"));
    KeyFieldName = QStringLiteral("Code");
    NameFieldName = QStringLiteral("Name");
}

void TFormSelectNU::FormatItem(int code, const QString& name, QString& caption)
{
    // The negative width pads on the right: 150 becomes "150" and four blanks before the name. A
    // longer code is not cut.
    caption = QStringLiteral("%1").arg(code, -7) + name;
}

bool TFormSelectNU::CollectSelection()
{
    if (!TSelLstForm::CollectSelection())
        return false;
    const QString refusal = NuCodeTextLengthRefusal(Selection.GetCommaText());
    if (refusal.isEmpty())
        return true;
    ShowMessage(refusal);
    return false;
}

bool SelectNuCodes(const QString& caption, bool alwaysShow, QString& codes, const QString& allowed, TNuTypeSet types)
{
    QList<int> kept;
    if (!alwaysShow) {
        QList<int> typed;
        if (!ParseNuCodeText(codes, typed)) {
            ShowMessage(BadNuCodeTextMessage(codes));
            return false;
        }
        if (typed.isEmpty())
            return true;
        TZpSysData& sys = EnsureZpSysData();
        try {
            sys.Refresh();
        } catch (const std::exception& e) {
            ShowQueryError(e);
            return false;
        }
        kept = RetainAllowedNuCodes(typed, sys.Codes(), allowed, types);
        // The filter only drops codes, so equal sizes mean that none was refused.
        if (kept.size() == typed.size()) {
            codes = IntsToCommaText(kept);
            return true;
        }
    } else {
        // A malformed text leaves kept empty, and the window then opens with nothing marked.
        ParseNuCodeText(codes, kept);
    }
    TFormSelectNU form;
    form.SetSubType(QStringLiteral("SelNU"));
    form.setWindowTitle(caption);
    form.Query().SetSql(NuCodeSelectSql(allowed, types));
    form.SetSelectedText(IntsToCommaText(kept));
    if (RunModal(form) != QDialog::Accepted)
        return false;
    codes = form.SelectedText();
    return true;
}
