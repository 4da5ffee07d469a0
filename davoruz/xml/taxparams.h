#pragma once

#include <QString>
#include <QStringList>

class TSqlTStrings;

// The enterprise parameters that the files for the tax office, and the
// certificates made for them, cannot do without.

// For each name whose value in pars is empty (blanks only), the protocol
// gets "Для предоставления информации на магнитных носителях", CR LF,
// "необходимо заполнить поле "<name>" в параметрах предприятия". Answers
// how many were missing.
int CheckEnterpriseParameters(const TSqlTStrings& pars, const QStringList& names, QStringList& protocol);
// The trimmed value of the parameter.
QString EnterpriseValue(const TSqlTStrings& pars, const QString& name);

// The message of a missing parameter.
QString MissingParameterLine(const QString& name);

inline const QString kParFullName = QStringLiteral("Название полное");
inline const QString kParInn = QStringLiteral("Инн");
inline const QString kParKpp = QStringLiteral("Код причины постановки на учет");
inline const QString kParGni = QStringLiteral("Код ГНИ");
inline const QString kParRegion = QStringLiteral("Код региона");
inline const QString kParSenderFio = QStringLiteral("ФИО отправителя документов в ГНИ");
inline const QString kParSenderPost = QStringLiteral("Должность отправителя документов в ГНИ");
inline const QString kParCountry = QStringLiteral("Гражданство (код страны) по умолчанию");
inline const QString kParOktmo = QStringLiteral("Код ОКТМО");
inline const QString kParKbk = QStringLiteral("КБК");
inline const QString kParPhone = QStringLiteral("Телефон");

// The database settings section and key of the folder the files are saved in.
inline const QString kTaxFileSection = QStringLiteral("NalogFile_SaveDir");
inline const QString kTaxFileSaveDirKey = QStringLiteral("SaveDir");
