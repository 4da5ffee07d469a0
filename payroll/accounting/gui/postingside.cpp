/*
 * Builds the labelled editors for one side of a posting or template line and hands them back in a
 * TPostingSide. AddPostingSide lays out the group box and calls AddFieldEdit and AddFieldCombo for
 * rows tied to a record field. The widgets have Qt parents, which delete them, so the struct
 * merely points to them.
 */
#include "payroll/accounting/gui/postingside.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "payroll/accounting/buhrefs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TLwEditCustom* AddFieldEdit(QFormLayout* form, QWidget* parent, const QString& caption, const char* name,
                            const char* field, int maxLength)
{
    auto* edit = new TLwEditCustom(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    form->addRow(caption, edit);
    return edit;
}

TFldComboBox* AddFieldCombo(QFormLayout* form, QWidget* parent, const QString& caption, const char* name,
                            const char* field)
{
    auto* combo = new TFldComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->SetFieldName(QString::fromLatin1(field));
    combo->SetIsNumeric(true);
    form->addRow(caption, combo);
    return combo;
}

// With posting false, Name, CosguBook and Reg stay null, so code that serves both cards must test
// them before use. Cosgu is set either way.
TPostingSide AddPostingSide(QWidget* parent, QObject* keyFilter, bool debit, bool posting)
{
    TPostingSide side;
    const QByteArray p = debit ? "Deb" : "Cre";
    // Joins, for example, E, Deb and CBC into EDebCBC. The result is a temporary, so a constData()
    // pointer to it is valid only until the end of the calling statement; that is enough because
    // AddFieldEdit and AddFieldCombo copy the text into a QString.
    const auto name = [&p](const char* prefix, const char* what) { return QByteArray(prefix) + p + what; };
    side.Box = new QGroupBox(debit ? QStringLiteral("Дебет") : QStringLiteral("Кредит"), parent);
    side.Box->setObjectName(QString::fromLatin1(name("G", "")));
    auto* outer = new QVBoxLayout(side.Box);
    side.Full = new QLabel(side.Box);
    side.Full->setObjectName(QString::fromLatin1(name("L", "Full")));
    outer->addWidget(side.Full);
    auto* form = new QFormLayout();
    outer->addLayout(form);
    // The account's field is the bare side name, Deb or Cre; the other fields add a suffix to it,
    // as in DebCBC or DebReg.
    side.Acc = AddFieldEdit(form, side.Box, QStringLiteral("Счет"), name("E", "").constData(), p.constData(), 30);
    side.Acc->Required = true;
    side.Acc->installEventFilter(keyFilter);
    if (posting) {
        side.Name = new QLabel(side.Box);
        side.Name->setObjectName(QString::fromLatin1(name("L", "Name")));
        form->addRow(QString(), side.Name);
    }
    side.Cbc =
        AddFieldEdit(form, side.Box, QStringLiteral("КБК"), name("E", "CBC").constData(), (p + "CBC").constData(), 70);
    if (posting) {
        side.CosguBook = new TLwFldRefLookup(side.Box);
        side.CosguBook->setObjectName(QString::fromLatin1(name("E", "COSGU")));
        side.CosguBook->SetFieldName(QString::fromLatin1(p + "COSGU"));
        side.CosguBook->SetSysNo(kCosguRefNumber);
        // Typed or chosen, the code is one the account lists.
        side.CosguBook->RefUseWhere = true;
        form->addRow(QStringLiteral("КОСГУ"), side.CosguBook);
        side.Cosgu = side.CosguBook;
    } else {
        side.Cosgu = AddFieldEdit(form, side.Box, QStringLiteral("КОСГУ"), name("E", "COSGU").constData(),
                                  (p + "COSGU").constData(), 3);
    }
    if (posting) {
        side.Reg =
            AddFieldCombo(form, side.Box, QStringLiteral("RUZ"), name("E", "Reg").constData(), (p + "Reg").constData());
        side.Reg->setEnabled(true);
    }
    return side;
}
