-- The administrator keeps what the programs read at their start about the
-- workstations: the composition of the complex (DefCmp) with the users of
-- each installation (UsrSet, book 100), the initialisation sections and
-- their values (DefIni), the sections each module uses and the values an
-- installation overrides (CmpIni). The clerks only read them; the
-- administrators change them, each change through their windows.
--
-- ValCng travels with a section or value in the workstation script.
ALTER TABLE DefIni ADD COLUMN IF NOT EXISTS ValCng int;

GRANT SELECT, INSERT, UPDATE, DELETE ON DefCmp, DefIni, CmpIni TO lw_admins;
GRANT SELECT, INSERT, DELETE ON UsrSet TO lw_admins;

-- Stores an installation's value of one variable: the override row (CmpIni,
-- FlgApp 2) of the installation, the section and the value name, made when
-- there is none. A value equal to the default is stored as well, so that
-- the installation keeps it when the default changes later. Names are
-- compared without their trailing blanks, as the programs read them. Two
-- administrators writing the same variable at once leave one row, the
-- value of the later one.
CREATE OR REPLACE FUNCTION pIniWrite(module varchar, installation varchar, section varchar, value_name varchar,
                                     newvalue varchar) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    inst text := rtrim(COALESCE(installation, ''));
    sect text := rtrim(COALESCE(section, ''));
    val text := rtrim(COALESCE(value_name, ''));
BEGIN
    IF NOT EXISTS (SELECT 1 FROM DefCmp
                   WHERE COALESCE(rtrim(IsGrp), '') <> '*' AND rtrim(Name) = inst
                     AND rtrim(Path) = '\' || rtrim(COALESCE(module, '')) || '\') THEN
        RAISE EXCEPTION 'Установка "%" модуля "%" не найдена', inst, rtrim(COALESCE(module, ''));
    END IF;
    IF NOT EXISTS (SELECT 1 FROM DefIni
                   WHERE COALESCE(rtrim(IsGrp), '') <> '*' AND rtrim(Name) = val AND rtrim(Path) = '\' || sect || '\') THEN
        RAISE EXCEPTION 'Переменная "%" раздела "%" не найдена', val, sect;
    END IF;
    PERFORM pg_advisory_xact_lock(hashtext('CmpIni'), hashtext(lower(inst || '\' || sect || '\' || val)));
    UPDATE CmpIni SET Value = left(newvalue, 150)
        WHERE FlgApp = 2 AND rtrim(AwpName) = inst AND rtrim(SctName) = sect AND rtrim(ValName) = val;
    IF NOT FOUND THEN
        INSERT INTO CmpIni (FlgApp, AwpName, SctName, ValName, Value)
            VALUES (2, inst, sect, val, left(newvalue, 150));
    END IF;
END
$$;
REVOKE ALL ON FUNCTION pIniWrite(varchar, varchar, varchar, varchar, varchar) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION pIniWrite(varchar, varchar, varchar, varchar, varchar) TO lw_admins;
