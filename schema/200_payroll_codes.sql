-- Accrual and deduction codes and the catalogue of task-parameter names.
-- The calculator keeps both in memory; the triggers write the change log so
-- that a change made by anyone reaches every running program.

CREATE TABLE IF NOT EXISTS ZpNu (
    Code    integer NOT NULL PRIMARY KEY CHECK (Code BETWEEN 1 AND 32767),
    NuType  smallint NOT NULL DEFAULT 1 CHECK (NuType BETWEEN 1 AND 5),
    Name    varchar(100) COLLATE ci NULL,
    Prz     integer NOT NULL DEFAULT 0,
    -- Three 4-bit indexes into ZpNuPars: parameter 1 in bits 0-3, 2 in 4-7, 3 in 8-11.
    ZdFmt   integer NOT NULL DEFAULT 0,
    -- Digits after the point (negative: before it) a result is rounded to.
    cRound  integer NOT NULL DEFAULT 2,
    -- 1: truncate instead of rounding.
    BrkOkr  smallint NOT NULL DEFAULT 0,
    Del     smallint NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ZpNu_NuType ON ZpNu (NuType, Code);

CREATE TABLE IF NOT EXISTS ZpNuPars (
    ParNum     smallint NOT NULL CHECK (ParNum BETWEEN 0 AND 2),
    ParIndex   smallint NOT NULL CHECK (ParIndex BETWEEN 0 AND 15),
    Title      varchar(30) COLLATE ci NOT NULL DEFAULT '',
    Suff       varchar(10) COLLATE ci NOT NULL DEFAULT '',
    Comm       varchar(255) COLLATE ci NOT NULL DEFAULT '',
    NameInFrml varchar(20) COLLATE ci NOT NULL DEFAULT '',
    PRIMARY KEY (ParNum, ParIndex)
);

DROP TRIGGER IF EXISTS ZpNu_Changed ON ZpNu;
CREATE TRIGGER ZpNu_Changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON ZpNu
    FOR EACH STATEMENT EXECUTE FUNCTION ZpSetChgTrigger('ZpNu');
DROP TRIGGER IF EXISTS ZpNuPars_Changed ON ZpNuPars;
CREATE TRIGGER ZpNuPars_Changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON ZpNuPars
    FOR EACH STATEMENT EXECUTE FUNCTION ZpSetChgTrigger('NuParams');

GRANT SELECT, INSERT, UPDATE, DELETE ON ZpNu, ZpNuPars TO lw_users;
