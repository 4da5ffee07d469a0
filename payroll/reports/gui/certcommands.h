#pragma once

// The employee list's certificates of the current employee: "Справка о
// среднем заработке для б/л".
void RegisterCertificateCommands();
