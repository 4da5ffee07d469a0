#pragma once

// The employee list's certificates of the current employee: "Справка о
// среднем заработке для б/л", and "Справка о среднем заработке" and "Справка
// о заработной плате" with their kinds 1 (print) and 2 (preview).
void RegisterCertificateCommands();
