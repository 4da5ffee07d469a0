-- Money paid out is paid in kopecks. Results are kept to four decimals, but
-- a payment sheet's lines and a bank registry's lines are what is paid: a
-- line holding a fraction of a kopeck makes a registry whose file can never
-- agree with its own total. Every road that makes or changes such a line
-- (generation, registries from sheets or results, the cards, imports) has
-- its amount rounded once here, half away from zero, when the line gets it;
-- amounts not changed by a write are left as they are, so an old line is
-- never changed behind its owner's back.

CREATE OR REPLACE FUNCTION LwSheetLineKopecks() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' OR NEW.SalSum IS DISTINCT FROM OLD.SalSum THEN
        NEW.SalSum := round(NEW.SalSum, 2);
    END IF;
    IF TG_OP = 'INSERT' OR NEW.PaySum IS DISTINCT FROM OLD.PaySum THEN
        NEW.PaySum := round(NEW.PaySum, 2);
    END IF;
    IF TG_OP = 'INSERT' OR NEW.DepSum IS DISTINCT FROM OLD.DepSum THEN
        NEW.DepSum := round(NEW.DepSum, 2);
    END IF;
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS LSLPVed_Kopecks ON LSLPVed;
CREATE TRIGGER LSLPVed_Kopecks BEFORE INSERT OR UPDATE ON LSLPVed
    FOR EACH ROW EXECUTE FUNCTION LwSheetLineKopecks();

CREATE OR REPLACE FUNCTION LwRegistryLineKopecks() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' OR NEW.BankSum IS DISTINCT FROM OLD.BankSum THEN
        NEW.BankSum := round(NEW.BankSum, 2);
    END IF;
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS ZpBankExportLst_Kopecks ON ZpBankExportLst;
CREATE TRIGGER ZpBankExportLst_Kopecks BEFORE INSERT OR UPDATE ON ZpBankExportLst
    FOR EACH ROW EXECUTE FUNCTION LwRegistryLineKopecks();
DROP TRIGGER IF EXISTS SvBExpLstVed_Kopecks ON SvBExpLstVed;
CREATE TRIGGER SvBExpLstVed_Kopecks BEFORE INSERT OR UPDATE ON SvBExpLstVed
    FOR EACH ROW EXECUTE FUNCTION LwRegistryLineKopecks();
