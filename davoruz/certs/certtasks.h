#pragma once

// Payroll tasks made from an incoming certificate (from an employee's
// previous employer): the figures the task settings (IncDocSet) send to a
// payroll code become tasks of that code in the current month, marked with
// package -11 and the certificate's key.

inline constexpr int kCertTaskPackage = -11;

struct TCertTaskMonth {
    int Year = 0;
    int Month = 0; // 1-12
    int Place = 0; // the payroll place the tasks belong to
    int UsrCode = 0;
};

// Writes the month's tasks of the certificate in one transaction: the
// month's earlier tasks of the certificate are replaced, and each code gets
// only what the certificate's tasks of earlier months have not given yet.
// The employee is the payroll employee of the certificate's card (the first
// by key); one hired before 1 January of the year, or none, gets nothing.
// Answers the number of tasks written, or -1 when the employee gets none.
// Throws the query wrapper's exception, nothing then written.
int CreateCertificateTasks(int docKey, const TCertTaskMonth& month);
