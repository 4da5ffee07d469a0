-- Bank registries: the sums transferred to employees' card accounts in one
-- payment, filled from closed payment sheets, from results or by hand. The
-- header and line tables were made with the payroll's records; here they get
-- what keeps them whole (a registry's lines go with it, a line's sheet links
-- go with the line), the links of lines to sheets that merged lines need,
-- the registries' right and the two server routines the windows and files
-- call: the save log and the sheet numbers of a line.

CREATE INDEX IF NOT EXISTS ZpBankExportLst_VedCode ON ZpBankExportLst (VedCode);

-- The sheets whose sums a line carries. Optional for the programs, which
-- probe it at connection: without it a line belongs to one sheet, its
-- VedCode.
CREATE TABLE IF NOT EXISTS SvBExpLstVed (
    LstCode int NOT NULL,
    VedCode int NOT NULL,
    BankSum numeric(19,4) NULL
);
CREATE INDEX IF NOT EXISTS SvBExpLstVed_Lst ON SvBExpLstVed (LstCode);
CREATE INDEX IF NOT EXISTS SvBExpLstVed_Ved ON SvBExpLstVed (VedCode);

GRANT SELECT, INSERT, UPDATE, DELETE ON SvBExpLstVed TO lw_users;

-- A line inserted from a sheet gets its link from the database, so that no
-- inserting statement can forget it. The link table is probed on every
-- insert: a database without it keeps working on VedCode alone.
CREATE OR REPLACE FUNCTION ZpBankExportLstInserted() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF COALESCE(NEW.VedCode, 0) <> 0 AND to_regclass('svbexplstved') IS NOT NULL THEN
        EXECUTE 'INSERT INTO SvBExpLstVed (LstCode, VedCode, BankSum) VALUES ($1, $2, $3)'
            USING NEW.Id, NEW.VedCode, NEW.BankSum;
    END IF;
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS ZpBankExportLst_Inserted ON ZpBankExportLst;
CREATE TRIGGER ZpBankExportLst_Inserted AFTER INSERT ON ZpBankExportLst
    FOR EACH ROW EXECUTE FUNCTION ZpBankExportLstInserted();

-- A deleted line takes its links along; a merge moves the links of the
-- lines it deletes to the line it keeps first.
CREATE OR REPLACE FUNCTION ZpBankExportLstDeleted() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF to_regclass('svbexplstved') IS NOT NULL THEN
        EXECUTE 'DELETE FROM SvBExpLstVed WHERE LstCode = $1' USING OLD.Id;
    END IF;
    RETURN OLD;
END
$$;
DROP TRIGGER IF EXISTS ZpBankExportLst_Deleted ON ZpBankExportLst;
CREATE TRIGGER ZpBankExportLst_Deleted AFTER DELETE ON ZpBankExportLst
    FOR EACH ROW EXECUTE FUNCTION ZpBankExportLstDeleted();

-- A deleted registry takes every line along, also those entered by hand or
-- added from results, which no sheet's reopening removes.
CREATE OR REPLACE FUNCTION ZpBankExportHdrDeleted() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM ZpBankExportLst WHERE HdrCode = OLD.Id;
    RETURN OLD;
END
$$;
DROP TRIGGER IF EXISTS ZpBankExportHdr_Deleted ON ZpBankExportHdr;
CREATE TRIGGER ZpBankExportHdr_Deleted AFTER DELETE ON ZpBankExportHdr
    FOR EACH ROW EXECUTE FUNCTION ZpBankExportHdrDeleted();

-- Lines left behind by registries deleted before the trigger existed.
DELETE FROM ZpBankExportLst Lst
    WHERE NOT EXISTS (SELECT 1 FROM ZpBankExportHdr Hdr WHERE Hdr.Id = Lst.HdrCode);
DELETE FROM SvBExpLstVed Sv
    WHERE NOT EXISTS (SELECT 1 FROM ZpBankExportLst Lst WHERE Lst.Id = Sv.LstCode);

-- The numbers of the sheets a line carries, in the order the sheets were
-- made, joined by ", "; without the link table the number of the line's own
-- sheet. Empty text for a line of no sheet.
CREATE OR REPLACE FUNCTION GetVedNumStr(p_LstId int) RETURNS varchar
LANGUAGE plpgsql STABLE AS $$
DECLARE
    nums text;
BEGIN
    IF to_regclass('svbexplstved') IS NOT NULL THEN
        EXECUTE 'SELECT string_agg(btrim(Ved.VedNum), '', '' ORDER BY Ved.VedKey)'
                ' FROM (SELECT DISTINCT Sv.VedCode FROM SvBExpLstVed Sv WHERE Sv.LstCode = $1) Lnk'
                ' JOIN LSHPVed Ved ON Ved.VedKey = Lnk.VedCode'
            INTO nums USING p_LstId;
    ELSE
        SELECT btrim(Ved.VedNum) INTO nums
            FROM ZpBankExportLst Lst JOIN LSHPVed Ved ON Ved.VedKey = Lst.VedCode
            WHERE Lst.Id = p_LstId;
    END IF;
    RETURN COALESCE(nums, '');
END
$$;

-- The save log: one event row per call, stamped with the time of the call
-- and the calling user. Texts longer than their columns are cut, never
-- refused: a finished save must not fail on its log line.
CREATE OR REPLACE FUNCTION LwWriteLog(p_LogID varchar, p_TblName varchar, p_Comm varchar) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO LwEventLog (LogID, TblName, Comm, EventDate, Usr, UsrName)
    SELECT left(p_LogID, 30), left(p_TblName, 30), left(p_Comm, 255), clock_timestamp()::timestamp,
           (SELECT Usl.UsrCode FROM UsrList Usl WHERE Usl.UsrName = user_name() LIMIT 1),
           left(user_name(), 30);
END
$$;
GRANT EXECUTE ON FUNCTION LwWriteLog(varchar, varchar, varchar) TO lw_users;
GRANT EXECUTE ON FUNCTION GetVedNumStr(int) TO lw_users;

-- The registries' right: the actions of the registry list. Viewing shows
-- the menu item, changing also closes and opens registries, saves their
-- files and lets a sheet of a closed registry be reopened.
INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)
    SELECT 'Перевод на пласт. карточки', 'Вагебук', 3, 'Просмотр;Добавление;Изменение;Удаление',
           'Просмотр;Добавление;Изменение;Удаление', 0
    WHERE NOT EXISTS (SELECT 1 FROM DefRights d WHERE d.Name = 'Перевод на пласт. карточки' AND d.Path = 'Вагебук');
