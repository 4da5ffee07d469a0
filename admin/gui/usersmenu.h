#pragma once

class TFormMain;

// Binds the main window's items of the users, logins and rights windows.
void BindUsersAndRights(TFormMain& form);
