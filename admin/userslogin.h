#pragma once

// The login of an unattended run (the command line's "BackUp"), where nobody
// answers a dialog: the login is the one PGUSER names, else the first of the
// workstation's recent users, else the alias's own; its password comes from
// the server client library's password file, readable by its owner only
// (PGPASSFILE, else ~/.pgpass), never from the command line. A login the
// server refuses ends the run instead of asking again, and a missing alias
// is not chosen. Replaces the login windows of the framework.
void InstallUnattendedLogin();
