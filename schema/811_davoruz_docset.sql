-- Which payroll code receives which figures of an incoming income
-- certificate when it becomes payroll tasks: one row per ticked item. Kind 0
-- an income kind of the certificate's lines, 1 a deduction kind attached to
-- those lines, 2 a standard deduction kind, 50 a certificate total (IncCode
-- -1 income, -2 taxable income, -3 tax calculated, -4 tax withheld). A tick
-- is one row, so a key keeps two clerks' ticks of one item from doubling.

CREATE TABLE IF NOT EXISTS IncDocSet (
    NuCode int NOT NULL,
    IncCode int NOT NULL,
    Kind smallint NOT NULL,
    PRIMARY KEY (NuCode, Kind, IncCode)
);

GRANT SELECT, INSERT, UPDATE, DELETE ON IncDocSet TO lw_users;
