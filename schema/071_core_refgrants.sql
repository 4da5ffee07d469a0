-- Every user of the programs keeps the small reference books (what each one
-- may change is decided by the rights of the program) and reads which tables
-- depend on which, for the usage checks.
GRANT SELECT, INSERT, UPDATE, DELETE ON reference TO PUBLIC;
GRANT SELECT ON LwDepend TO PUBLIC;
