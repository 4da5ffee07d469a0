-- A tax card owns its month lines and its disability certificates: deleting
-- a card (a yearly copy replacing it, a copy from an earlier year) deletes
-- them with it, so no line is left behind pointing to a card that is gone.
-- The constraints are not checked against rows already stored, so a
-- database holding such lines from before upgrades all the same.
-- Certificates refer to their card too, but are documents handed out: they
-- go with the card through a trigger rather than a constraint, which would
-- refuse a certificate of a card the database does not hold.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'inclst_card_fk') THEN
        ALTER TABLE IncLst ADD CONSTRAINT IncLst_Card_FK FOREIGN KEY (CardCode)
            REFERENCES IncCards (CardKey) ON DELETE CASCADE NOT VALID;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'incinvsprav_card_fk') THEN
        ALTER TABLE IncInvSprav ADD CONSTRAINT IncInvSprav_Card_FK FOREIGN KEY (CardCode)
            REFERENCES IncCards (CardKey) ON DELETE CASCADE NOT VALID;
    END IF;
END $$;

CREATE OR REPLACE FUNCTION IncCardsDropDocs() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM IncDocs WHERE CardCode = OLD.CardKey;
    RETURN OLD;
END $$;

DROP TRIGGER IF EXISTS IncCards_DropDocs ON IncCards;
CREATE TRIGGER IncCards_DropDocs AFTER DELETE ON IncCards
    FOR EACH ROW EXECUTE FUNCTION IncCardsDropDocs();

