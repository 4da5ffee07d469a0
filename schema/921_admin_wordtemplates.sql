-- The Word templates of agreements: each registered template (AgrReg) has
-- its parameters (AgrDefPar: a field, a type, an output function, a group
-- path) and the queries that fill them (AgrBody: a parameter's own query, or
-- the template's common query under an empty name). The documents are made
-- by a program outside the suite; the administrator keeps the definitions
-- and moves them between databases with a script that calls AgrWriteBody.
CREATE TABLE IF NOT EXISTS AgrReg (
    Agr_ID int PRIMARY KEY,
    Name varchar(100) COLLATE ci NOT NULL
);

CREATE TABLE IF NOT EXISTS AgrDefPar (
    AgrID int NOT NULL,
    Kind int NOT NULL DEFAULT 0,
    Name varchar(60) COLLATE ci NOT NULL,
    FName varchar(60) COLLATE ci,
    Comm varchar(255) COLLATE ci,
    FFlg int NOT NULL DEFAULT 0,
    MainName varchar(60) COLLATE ci,
    pType int NOT NULL DEFAULT 0,
    Path varchar(255) COLLATE ci,
    PRIMARY KEY (AgrID, Kind, Name)
);

CREATE TABLE IF NOT EXISTS AgrBody (
    AgrID int NOT NULL,
    Kind int NOT NULL DEFAULT 0,
    ParName varchar(60) COLLATE ci NOT NULL DEFAULT '',
    Body text,
    PRIMARY KEY (AgrID, Kind, ParName)
);

-- Stores a query of a template: the parameter's own one, or the common one
-- when the name is empty.
CREATE OR REPLACE FUNCTION AgrWriteBody(agr int, body_kind int, body_text text, par_name varchar DEFAULT '')
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO AgrBody (AgrID, Kind, ParName, Body)
        VALUES (agr, COALESCE(body_kind, 0), COALESCE(par_name, ''), body_text)
        ON CONFLICT (AgrID, Kind, ParName) DO UPDATE SET Body = EXCLUDED.Body;
END
$$;

REVOKE ALL ON AgrReg, AgrDefPar, AgrBody FROM PUBLIC;
GRANT SELECT ON AgrReg, AgrDefPar, AgrBody TO lw_users;
GRANT SELECT, INSERT, UPDATE, DELETE ON AgrReg, AgrDefPar, AgrBody TO lw_admins;
REVOKE ALL ON FUNCTION AgrWriteBody(int, int, text, varchar) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION AgrWriteBody(int, int, text, varchar) TO lw_admins;
