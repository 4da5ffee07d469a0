-- Payroll accounting documents and the posting pairs: the description of
-- an allowed or a forbidden pair of accounts, and the indexes by which a
-- document's number is proposed within its year and its operations are
-- found again when they are made anew.
ALTER TABLE BuhPrvRule ADD COLUMN IF NOT EXISTS Name varchar(70) COLLATE ci NULL;
ALTER TABLE BuhPrvInvalid ADD COLUMN IF NOT EXISTS Name varchar(70) COLLATE ci NULL;
CREATE INDEX IF NOT EXISTS ZpBuhHdr_DateReg ON ZpBuhHdr (DateReg);
CREATE INDEX IF NOT EXISTS BuhOperDoc_Head ON BuhOperDoc (HTable_Id, HDoc_Id);
