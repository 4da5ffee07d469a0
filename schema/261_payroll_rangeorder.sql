-- The order editor saves a whole edit at once: steps may hand a result code
-- from one to another within it, so the one-step-per-code rule is checked
-- when the edit is complete.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_constraint
               WHERE conrelid = 'zprange'::regclass AND contype = 'u' AND NOT condeferrable) THEN
        EXECUTE (SELECT 'ALTER TABLE ZpRange DROP CONSTRAINT ' || quote_ident(conname)
                 FROM pg_constraint
                 WHERE conrelid = 'zprange'::regclass AND contype = 'u' AND NOT condeferrable LIMIT 1);
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = 'zprange'::regclass AND contype = 'u') THEN
        ALTER TABLE ZpRange ADD CONSTRAINT ZpRange_RzCode_key UNIQUE (RzCode) DEFERRABLE INITIALLY IMMEDIATE;
    END IF;
END
$$;
